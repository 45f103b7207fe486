// brismond run as a process: the repeated-call listing in temp.txt and the data
// declarations, seen from outside (files, console lines, exit codes).
#include <sys/stat.h>

#include <string>

#include "tests/process.h"

namespace {

using ListingProgramTest = ProgramTest;

// Only the main file's calls are listed: included files join the text in the first pass,
// after the listing.
TEST_F(ListingProgramTest, CallsOfIncludedFilesAreNotListed) {
  Write("main.src", "A.x\r\nB.y\r\nA.x\r\n#incfile\r\n");
  Write("incfile", "C.z\r\nC.z\r\nC.z\r\n");
  RunResult run = Run("brismond", {"main.src"});
  EXPECT_EQ(run.exit_code, 1);  // the calls have no definition
  EXPECT_EQ(Read("temp.txt"), "A.x\r\nB.y\r\n");
}

// An include line whose file name holds a "." counts as a call for the listing; the pass
// then replaces it by the file, so the run succeeds.
TEST_F(ListingProgramTest, ListingOfASuccessfulRun) {
  Write("main.src", "#a.inc\r\nnop\r\n#a.inc\r\n#a.inc\r\n");
  Write("a.inc", "ret\r\n");
  RunResult run = Run("brismond", {"main.src"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Read("temp.txt"), "#a.inc\r\n");
  EXPECT_EQ(Read("main.asm"), "nop\r\nret\r\nret\r\nret\r\n");
}

TEST_F(ListingProgramTest, FewerThanThreeCallsLeaveAnOldTempAlone) {
  Write("temp.txt", "old listing\r\n");
  Write("main.src", "#a.inc\r\n#a.inc\r\n");
  Write("a.inc", "ret\r\n");
  RunResult run = Run("brismond", {"main.src"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Read("temp.txt"), "old listing\r\n");
}

TEST_F(ListingProgramTest, NoCallsCreateNoTemp) {
  Write("main.src", "nop\r\nret\r\n");
  RunResult run = Run("brismond", {"main.src"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(Exists("temp.txt"));
}

// temp.txt cannot be created (a directory of that name; a read-only file would not stop
// a run as root): the run-time error stop before any pass, no output file.
TEST_F(ListingProgramTest, UnwritableTempStopsTheRunBeforeAnyPass) {
  ASSERT_EQ(mkdir(Path("temp.txt").c_str(), 0755), 0);
  Write("main.src", "#a.inc\r\n#a.inc\r\n#a.inc\r\n");
  Write("a.inc", "ret\r\n");
  RunResult run = Run("brismond", {"main.src"});
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.out.substr(0, 19), "Brismond 1.03/DOS\r\n");
  EXPECT_TRUE(IsStopLine(run.out.substr(19), 5)) << run.out;
  EXPECT_FALSE(Exists("main.asm"));
}

// 'pi 3.14:byte' becomes 'pi db 3.14' in the first pass; its "." then makes it the call
// '3.14', for which no library exists, so that name is reported, not '3.14:byte'.
TEST_F(ListingProgramTest, ConvertedDeclarationIsACallInTheNextPass) {
  Write("pi.src", "pi 3.14:byte\r\n");
  RunResult run = Run("brismond", {"pi.src"});
  EXPECT_EQ(run.exit_code, 1);
  std::string report = std::string(kUnresolvedMessage) + "\r\n3.14\r\n";
  EXPECT_NE(run.out.find(report), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("3.14:byte"), std::string::npos) << run.out;
  EXPECT_FALSE(Exists("pi.asm"));
}

// Declarations are converted in a pass, indentation and all; a source without any call
// runs no pass and keeps its declarations as written.
TEST_F(ListingProgramTest, DeclarationsAreConvertedInAPass) {
  Write("main.src",
        "\tcount 5:byte\r\n"
        "msg \"Hi there\":string ; greeting\r\n"
        "lbl: x 5:byte\r\n"
        "#a.inc\r\n");
  Write("a.inc", "limit 1234h:word\r\n");
  RunResult run = Run("brismond", {"main.src"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(Read("main.asm"),
            "\tcount db 5\r\n"
            "msg db \"Hi there\",0\r\n"
            "lbl: x 5:byte\r\n"
            "limit dw 1234h\r\n");

  Write("plain.src", "count 5:byte\r\n");
  run = Run("brismond", {"plain.src"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Read("plain.asm"), "count 5:byte\r\n");
}

}  // namespace
