// Running out of memory, as a build machine's memory limit makes it: the run-time error
// stop 203 with the products left as they were, never an abort.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

// AddressSanitizer reserves far more address space than any of these limits allows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class OutOfMemoryTest : public ProgramTest {
 protected:
  // A macro library of about 100 MB, one definition after another.
  void WriteLargeLibrary(const std::string& name) {
    std::string chunk;
    for (int i = 0; i < 1000; ++i)
      chunk += "M" + std::to_string(i) + "\r\n        mov ax, " + std::to_string(i) +
               " ; a body line of a large library, long enough to fill it quickly\r\n.\r\n";
    std::string library;
    while (library.size() < 100u * 1000 * 1000) library += chunk;
    Write(name, library);
  }

  // 18 000 sprite files with long names in directory sub.
  void WriteManySprites(const std::string& sub) {
    std::filesystem::create_directories(Path(sub));
    std::string stem(100, 'n');
    for (int i = 0; i < 18000; ++i) Write(sub + "/" + stem + std::to_string(i) + ".spr", "");
  }
};

TEST_F(OutOfMemoryTest, IsRunTimeError203WithTheProductsKept) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  struct Case {
    const char* label;
    const char* program;
    std::vector<std::string> args;
    long limit;  // bytes of address space
    std::vector<std::string> products;
    std::string banner;  // what the console shows before the stop
  };
  WriteLargeLibrary("Lib.mac");
  Write("use.src", " Lib.M5\r\n");
  WriteManySprites("many");
  const Case cases[] = {
      {"a library larger than memory", "brismond", {"use.src"}, 64L << 20,
       {"use.asm", "temp.txt"}, "Brismond 1.03/DOS\r\n"},
      {"a directory of more names than memory holds", "ilbgen", {"many/*.spr", "lib.ilb"},
       3000L << 10, {"lib.ilb"}, "Quenor ILB generator\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const std::string& p : c.products) Write(p, "old");
    ChildSetup setup;
    setup.address_space_limit = c.limit;
    RunResult r = Run(c.program, c.args, "", setup);
    EXPECT_EQ(r.exit_code, 203) << r.out << r.err;
    ASSERT_EQ(r.out.compare(0, c.banner.size(), c.banner), 0) << r.out;
    EXPECT_TRUE(IsStopLine(r.out.substr(c.banner.size()), 203)) << r.out;
    EXPECT_EQ(r.err, "");
    for (const std::string& p : c.products) EXPECT_EQ(Read(p), "old") << p;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      EXPECT_NE(name.rfind(".quenor-", 0), 0u) << "a new file left: " << name;
    }
  }
}

}  // namespace
