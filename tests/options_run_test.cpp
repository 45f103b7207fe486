// The options as the programs meet them: --help, --version and wrong options (exit 64)
// touch no file and show no banner; options stand anywhere and are not arguments.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

class OptionsRunTest : public ProgramTest {
 protected:
  // The names in the test's directory, to show that nothing was written.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A directory in which every program would read and write if it ran.
  void Prepare() {
    Write("in.src", "        Video.Print(x)\r\n");
    Write("Video.mac", "Print(0)\r\n        nop\r\n.\r\n");
    Write("a.spr", "sprite");
  }
};

struct ProgramArgs {
  const char* program;
  std::vector<std::string> args;  // the ordinary arguments of a run that would write
};

const ProgramArgs kPrograms[] = {
    {"brismond", {"in.src"}},
    {"ilbgen", {"*.spr", "out.ilb"}},
    {"dbgdat", {"in.src"}},
};

TEST_F(OptionsRunTest, HelpAndVersionWriteOnlyTheirTextAndTouchNothing) {
  Prepare();
  std::vector<std::string> before = Entries();
  for (const ProgramArgs& p : kPrograms) {
    for (const std::string option : {"--help", "--version"}) {
      std::vector<std::string> args = p.args;
      args.insert(args.begin() + 1, option);  // after the first argument: anywhere counts
      RunResult r = Run(p.program, args);
      EXPECT_EQ(r.exit_code, 0) << p.program << " " << option;
      EXPECT_EQ(r.err, "") << p.program << " " << option;
      if (option == "--help") {
        EXPECT_EQ(r.out.rfind(std::string("Usage: ") + p.program + " ", 0), 0u) << r.out;
      } else {
        EXPECT_EQ(r.out.rfind(std::string(p.program) + " (Quenor tool chain) ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(", reproducing "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
      }
      EXPECT_EQ(r.out.find("Brismond 1.03/DOS"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("Quenor ILB generator\r\n"), std::string::npos) << r.out;
      EXPECT_EQ(Entries(), before) << p.program << " " << option;
    }
  }
}

TEST_F(OptionsRunTest, WrongOptionsEndWith64AndTouchNothing) {
  Prepare();
  std::vector<std::string> before = Entries();
  const std::vector<std::string> wrong = {"--hel", "--helpme", "--depfile", "--x=1", "---"};
  for (const ProgramArgs& p : kPrograms) {
    std::vector<std::string> words = wrong;
    if (std::string(p.program) == "dbgdat") {
      words.insert(words.end(), {"--depfile=d.d", "--output", "--output="});
    } else {
      words.push_back("--depfile=");
    }
    for (const std::string& word : words) {
      std::vector<std::string> args = p.args;
      args.push_back(word);
      RunResult r = Run(p.program, args);
      EXPECT_EQ(r.exit_code, 64) << p.program << " " << word;
      EXPECT_EQ(r.out, "") << p.program << " " << word;
      std::string first = r.err.substr(0, r.err.find('\n'));
      EXPECT_EQ(first.rfind(std::string(p.program) + ": ", 0), 0u) << r.err;
      EXPECT_NE(first.find("'" + word + "'"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(std::string("\nUsage: ") + p.program + " "), std::string::npos)
          << r.err;
      EXPECT_EQ(Entries(), before) << p.program << " " << word;
    }
  }
}

TEST_F(OptionsRunTest, OptionsAreNotArguments) {
  // ilbgen counts its arguments: with a depfile option it still has exactly two.
  Write("a.spr", "AB");
  RunResult r = Run("ilbgen", {"--depfile=lib.d", "*.spr", "lib.ilb"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "Quenor ILB generator\r\n");
  EXPECT_EQ(Read("lib.ilb"), std::string("\x01\x03\x00" "AB", 5));
  // brismond with nothing but an option is a run without a source: the banner only.
  r = Run("brismond", {"--depfile=x.d"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Brismond 1.03/DOS\r\n");
  EXPECT_FALSE(Exists("x.d"));  // no product, no depfile
}

TEST_F(OptionsRunTest, AWordWithOneDashIsAnOrdinaryArgument) {
  Write("-x", "line\r\n");
  RunResult r = Run("dbgdat", {"-x"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("debug.dat"), std::string("line\0", 5));
  r = Run("dbgdat", {"-"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(IsStopLine(r.out, 2)) << r.out;
}

}  // namespace
