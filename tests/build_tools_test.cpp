// brismond's dependency files driving a real make and a real ninja (deps = gcc): exactly
// what changed is rebuilt, and a deleted prerequisite stops nothing. Skipped without them.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

class BuildToolsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Write("main.src", "#strings.inc\r\n        Video.Print(hello)\r\n        Keyb.Wait\r\n");
    Write("strings.inc", "hello \"Hi$\":string\r\n");
    Write("Video.mac", "Print(0,7)\r\n        mov dx, offset @1\r\n.\r\n");
    Write("Keyb.mac", "Wait\r\n        int 16h\r\n.\r\n");
    start_ = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"main.src", "strings.inc", "Video.mac", "Keyb.mac"})
      std::filesystem::last_write_time(Path(name), start_);
  }
  // Time stamps are set, never left to the clock: after each build the product is dated
  // step * 10 s after the start, a touched file 5 s after that, so what is newer is plain.
  std::filesystem::file_time_type Step(int seconds) const {
    return start_ + std::chrono::seconds(10 * step_ + seconds);
  }
  void Touch(const std::string& name) { std::filesystem::last_write_time(Path(name), Step(5)); }
  // How often the build has run brismond so far.
  size_t Runs() const {
    std::string log = Read("runs.log");
    return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
  }
  // Runs the build tool; its failure fails the test.
  void Build(const std::string& tool, const std::vector<std::string>& args) {
    RunResult r = RunIn(dir_, tool, args);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    ++step_;
    if (Exists("main.asm")) std::filesystem::last_write_time(Path("main.asm"), Step(0));
  }
  // The whole story for one build tool.
  void RebuildsExactlyWhatChanged(const std::string& tool, const std::vector<std::string>& args) {
    ASSERT_NO_FATAL_FAILURE(Build(tool, args));
    EXPECT_EQ(Runs(), 1u);
    EXPECT_EQ(Read("main.asm"),
              "        mov dx, offset hello\r\n        int 16h\r\nhello db \"Hi$\",0\r\n");
    ASSERT_NO_FATAL_FAILURE(Build(tool, args));
    EXPECT_EQ(Runs(), 1u) << "nothing changed, nothing runs";
    for (const char* changed : {"Video.mac", "Keyb.mac", "strings.inc", "main.src"}) {
      Touch(changed);
      ASSERT_NO_FATAL_FAILURE(Build(tool, args));
      size_t runs = Runs();
      EXPECT_EQ(runs, 2u) << changed << " was touched";
      ASSERT_NO_FATAL_FAILURE(Build(tool, args));
      EXPECT_EQ(Runs(), runs) << "after " << changed << ", nothing changed";
      Write("runs.log", "run\n");
    }
    // An include given up and deleted: the old rule names it, and the build goes on.
    Write("main.src", "        Video.Print(hello)\r\n");
    std::filesystem::remove(Path("strings.inc"));
    Touch("main.src");
    ASSERT_NO_FATAL_FAILURE(Build(tool, args));
    EXPECT_EQ(Runs(), 2u);
    EXPECT_EQ(Read("main.asm"), "        mov dx, offset hello\r\n");
  }

  std::filesystem::file_time_type start_;
  int step_ = 0;
};

TEST_F(BuildToolsTest, MakeWithTheDepfileIncluded) {
  std::string make = FindInPath("make");
  if (make.empty()) GTEST_SKIP() << "make is not installed";
  Write("Makefile",
        "main.asm: main.src\n"
        "\techo run >> runs.log\n"
        "\t" + BuildCommandQuoted(ProgramPath("brismond")) + " --depfile=main.d main.src\n"
        "-include main.d\n");
  RebuildsExactlyWhatChanged(make, {"-s"});
}

TEST_F(BuildToolsTest, NinjaWithDepsGcc) {
  std::string ninja = FindInPath("ninja");
  if (ninja.empty()) GTEST_SKIP() << "ninja is not installed";
  Write("build.ninja",
        "rule brismond\n"
        "  command = echo run >> runs.log && " + BuildCommandQuoted(ProgramPath("brismond")) +
            " --depfile=$out.d $in\n"
        "  depfile = $out.d\n"
        "  deps = gcc\n"
        "build main.asm: brismond main.src\n");
  RebuildsExactlyWhatChanged(ninja, {});
}

}  // namespace
