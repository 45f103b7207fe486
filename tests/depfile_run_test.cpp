// Dependency files written by brismond and ilbgen: every file the run read, as opened,
// escaped for make; written only by a run that wrote its product.
#include <filesystem>
#include <string>

#include "tests/process.h"

namespace {

class DepfileRunTest : public ProgramTest {
 protected:
  // A copy of brismond in bin/ of the test's directory, so that a library beside the
  // program can be put there.
  std::string CopyBrismond() {
    std::filesystem::create_directories(Path("bin"));
    std::filesystem::copy_file(ProgramPath("brismond"), Path("bin/brismond"));
    return Path("bin/brismond");
  }
};

TEST_F(DepfileRunTest, BrismondNamesSourceIncludesAndLibrariesWhereverFound) {
  std::string brismond = CopyBrismond();
  Write("main.src", "#SUB\\Strings.INC\r\n        Video.Print(hello)\r\n#my file.inc\r\n"
                    "        Keyb.Wait\r\n#SUB\\Strings.INC\r\n");
  Write("sub/strings.inc", "hello 1:byte\r\n");
  Write("my file.inc", "; nothing\r\n");
  Write("Video.mac", "Print(0)\r\n        mov dx, @1\r\n.\r\n");
  Write("bin/Keyb.mac", "Wait\r\n        int 16h\r\n.\r\n");
  RunResult r = RunIn(dir_, brismond, {"--depfile=main.d", "main.src"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_TRUE(Exists("main.asm"));
  std::string bin = std::filesystem::canonical(Path("bin")).string();
  EXPECT_EQ(Read("main.d"),
            "main.asm: main.src sub/strings.inc Video.mac my\\ file.inc " + bin + "/Keyb.mac\n"
            "main.src:\n"
            "sub/strings.inc:\n"
            "Video.mac:\n"
            "my\\ file.inc:\n" + bin + "/Keyb.mac:\n");
}

TEST_F(DepfileRunTest, TargetIsTheOutputNameAsWrittenWithSlashes) {
  Write("src/Main.src", "        nop\r\n");
  // A depfile in a directory that does not exist: the run-time error stop, after the .asm.
  RunResult r = Run("brismond", {"src\\Main.src", "--depfile=out\\main.d"});
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_TRUE(Exists("src/Main.asm"));
  std::filesystem::create_directory(Path("out"));
  r = Run("brismond", {"src\\Main.src", "--depfile=out\\main.d"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("out/main.d"), "src/Main.asm: src/Main.src\nsrc/Main.src:\n");
}

TEST_F(DepfileRunTest, FailedRunsLeaveAnOldDepfileAsItWas) {
  struct Case {
    const char* label;
    const char* source;
    int exit_code;
  };
  const Case cases[] = {
      {"unresolved call", "        Video.Nothing\r\n", 1},
      {"missing include", "#none.inc\r\n", 1},
      {"missing library", "        Gone.Away\r\n", 1},
  };
  Write("Video.mac", "Print(0)\r\n        nop\r\n.\r\n");
  for (const Case& c : cases) {
    Write("main.src", c.source);
    Write("main.d", "old rule\n");
    RunResult r = Run("brismond", {"main.src", "--depfile=main.d"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.label << r.out;
    EXPECT_EQ(Read("main.d"), "old rule\n") << c.label;
  }
  RunResult r = Run("brismond", {"none.src", "--depfile=main.d"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Read("main.d"), "old rule\n");

  Write("big.spr", std::string(16384, 'x'));
  r = Run("ilbgen", {"--depfile=main.d", "*.spr", "lib.ilb"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Read("main.d"), "old rule\n");
  r = Run("ilbgen", {"--depfile=main.d", "*.spr", "nodir/lib.ilb"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(Read("main.d"), "old rule\n");
}

TEST_F(DepfileRunTest, IlbgenNamesTheGatheredSpritesButNotItsOwnLibrary) {
  Write("spr/b.SPR", "B");
  Write("spr/A$1.spr", "A");
  Write("spr/lib.spr", "old library");
  RunResult r = Run("ilbgen", {"SPR\\*.spr", "spr\\lib.spr", "--depfile=lib.d"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("lib.d"),
            "spr/lib.spr: spr/A$$1.spr spr/b.SPR\nspr/A$$1.spr:\nspr/b.SPR:\n");
  Write("empty/.keep", "");
  r = Run("ilbgen", {"empty/*.spr", "none.ilb", "--depfile=none.d"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("none.d"), "none.ilb:\n");
  // Usage shown for one argument: no library, so no depfile.
  r = Run("ilbgen", {"*.spr", "--depfile=usage.d"});
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_FALSE(Exists("usage.d"));
}

TEST_F(DepfileRunTest, BrismondReadingItsOwnProductDoesNotDependOnIt) {
  Write("self.asm", "        nop\r\n");
  RunResult r = Run("brismond", {"SELF.asm", "--depfile=self.d"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("self.d"), "SELF.asm:\n");
}

}  // namespace
