// brismond as a process expanding macro calls: the typical run, the Fill example, where
// libraries are looked for, and the two bounds that end runaway expansion.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/process.h"

namespace {

// Opens the expected output of failed runs as well as good ones, so a test that compares the whole
// output has to begin with it.
const std::string kBanner = "Brismond 1.03/DOS\r\n";

// The values in a macro's heading are its defaults: Print(msg) binds @1 to msg and leaves @2 at 7.
// A line holding only a dot ends each body.
const char kVideoMac[] =
    "; Video.mac: screen output\r\n"
    "Print(0,7)\r\n"
    "        mov si, @1\r\n"
    "        mov bl, @2\r\n"
    "        call print_string\r\n"
    ".\r\n"
    "Clear\r\n"
    "        call clear_screen\r\n"
    ".\r\n";

// The names are appended as they are, so the caller gives each one its own CR LF.
std::string Unresolved(const std::string& names) {
  return kBanner + kUnresolvedMessage + "\r\n" + names;
}

class BrismondExpansionTest : public ProgramTest {};

// The call gives one argument, so the second comes from the heading's 7. The result is named after
// the source with its extension replaced, MAIN.SRC giving MAIN.asm.
TEST_F(BrismondExpansionTest, TheTypicalRunWritesTheExpandedText) {
  Write("MAIN.SRC", "        Video.Print(msg)\r\n");
  Write("Video.mac", kVideoMac);
  RunResult r = Run("brismond", {"MAIN.SRC"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(Read("MAIN.asm"),
            "        mov si, msg\r\n"
            "        mov bl, 7\r\n"
            "        call print_string\r\n");
}

TEST_F(BrismondExpansionTest, TheFillExampleGetsItsLabels) {
  // Five labels are used first, so the Fill calls meet the counter at 5.
  Write("main.src",
        "        Video.Five\r\n"
        "        Video.Fill(80)\r\n"
        "        Video.Fill()\r\n");
  // Within one expansion both uses of @Lnext get the same label, and the next call gets a new one:
  // AGL5, then AGL6. Labels are replaced even in a comment line, which is how Five uses up 0 to 4.
  // The "!" parts the reference from the text after it and disappears, so @2!h with the default 20
  // becomes 20h.
  Write("Video.mac",
        "Five\r\n"
        "; @La @Lb @Lc @Ld @Le\r\n"
        ".\r\n"
        "Fill(1,20)\r\n"
        "        mov cx, @1\r\n"
        "        mov al, @2!h\r\n"
        "@Lnext:\r\n"
        "        stosb\r\n"
        "        loop @Lnext\r\n"
        ".\r\n");
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(Read("main.asm"),
            "; AGL0 AGL1 AGL2 AGL3 AGL4\r\n"
            "        mov cx, 80\r\n"
            "        mov al, 20h\r\n"
            "AGL5:\r\n"
            "        stosb\r\n"
            "        loop AGL5\r\n"
            "        mov cx, 1\r\n"
            "        mov al, 20h\r\n"
            "AGL6:\r\n"
            "        stosb\r\n"
            "        loop AGL6\r\n");
}

// The first pass turns Twice into three lines, two of which are calls for the second pass. A body
// takes the place of the call's whole line, so "start:" and the label before the first Clear go
// with the comment, while the jmp keeps its AGL0.
TEST_F(BrismondExpansionTest, CallsInABodyExpandInTheNextPass) {
  Write("main.src", "start:  Video.Twice ; comment is lost\r\n        ret\r\n");
  Write("Video.mac",
        "Twice\r\n"
        "@Lin:   Video.Clear\r\n"
        "        Video.Clear\r\n"
        "        jmp @Lin\r\n"
        ".\r\n"
        "Clear\r\n"
        "        call clear_screen\r\n"
        ".\r\n");
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("main.asm"),
            "        call clear_screen\r\n"
            "        call clear_screen\r\n"
            "        jmp AGL0\r\n"
            "        ret\r\n");
}

TEST_F(BrismondExpansionTest, AnUnboundReferenceIsShownInEveryPass) {
  Write("main.src", "        nop\r\n        Video.Add(ax,bx)\r\n");
  Write("Video.mac", "Add\r\n        push ax\r\n        add @1, @3\r\n.\r\n");
  RunResult r = Run("brismond", {"main.src"});
  // Lines count from 0 here. In the first pass nop is 0 and the call is 1; in the second the
  // emitted push ax is 1 and the call has moved to 2.
  const std::string fault =
      "Macro:3 not found\r\nSource line:1\r\nsource line fault:        add ax, @3\r\n";
  // The call stays, behind the line emitted before the fault, so it is line 2 in pass 2.
  const std::string fault2 =
      "Macro:3 not found\r\nSource line:2\r\nsource line fault:        add ax, @3\r\n";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, kBanner + fault + fault2 + kUnresolvedMessage + "\r\nVideo.Add\r\n");
  // Lines were emitted before the fault, yet a run that ends with unresolved calls leaves no
  // result file.
  EXPECT_FALSE(Exists("main.asm"));
}

// The library is in src alone, so it is found through the source's path and not the current
// folder.
TEST_F(BrismondExpansionTest, TheLibraryIsFoundInTheSourceDirectory) {
  Write("src/main.src", "        Video.Clear\r\n");
  Write("src/Video.mac", kVideoMac);
  RunResult r = Run("brismond", {"src/main.src"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("src/main.asm"), "        call clear_screen\r\n");

  // The same holds when the path is written with a DOS backslash, and the result again lands
  // beside the source.
  Write("src/back.src", "        Video.Clear\r\n");
  r = Run("brismond", {"src\\back.src"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("src/back.asm"), "        call clear_screen\r\n");
}

TEST_F(BrismondExpansionTest, TheObjectNameFindsItsLibraryWithoutRegardToCase) {
  // Both arguments are given, so the 3 takes the place of the heading's default 7.
  Write("main.src", "        VIDEO.Print(msg,3)\r\n");
  Write("Video.mac", kVideoMac);
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("main.asm"),
            "        mov si, msg\r\n        mov bl, 3\r\n        call print_string\r\n");
}

// A copy of brismond in dir/bin, so that its own directory holds a library.
class BesideTheProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::filesystem::create_directories(Path("bin"));
    std::filesystem::copy_file(ProgramPath("brismond"), Path("bin/brismond"));
    chmod(Path("bin/brismond").c_str(), 0755);
    // The body is unlike the Clear of the other tests, so the output tells which library was used.
    Write("bin/Video.mac", "Clear\r\n        int 10h ; beside the program\r\n.\r\n");
  }
  // Runs in the test's directory but starts the copy by its path in bin, which keeps the program's
  // directory apart from the source's.
  RunResult RunCopy(const std::string& source) {
    return RunIn(dir_, Path("bin/brismond"), {source});
  }
};

TEST_F(BesideTheProgramTest, ServesWhenTheSourceDirectoryHasNoLibrary) {
  Write("main.src", "        Video.Clear\r\n");
  RunResult r = RunCopy("main.src");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("main.asm"), "        int 10h ; beside the program\r\n");
}

// The search is for a library, not for a macro: the first Video.mac found settles it. It has Print
// only, so Clear stays unresolved although the library beside the program defines it.
TEST_F(BesideTheProgramTest, IsNotConsultedWhenTheSourceDirectoryHasOne) {
  Write("main.src", "        Video.Clear\r\n");
  Write("Video.mac", "Print\r\n        nop\r\n.\r\n");
  RunResult r = RunCopy("main.src");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, Unresolved("Video.Clear\r\n"));
  EXPECT_FALSE(Exists("main.asm"));
}

// Each pass swaps one call for the other, so there is always something left to expand and only the
// bound ends the run. Pass 1 leaves Pong.Go and pass 2 Ping.Go; an even bound therefore reports
// Ping.Go, and an odd one would report Pong.Go.
TEST_F(BrismondExpansionTest, MacrosCallingEachOtherEndByThePassBound) {
  Write("main.src", "        Ping.Go\r\n");
  Write("Ping.mac", "Go\r\n        Pong.Go\r\n.\r\n");
  Write("Pong.mac", "Go\r\n        Ping.Go\r\n.\r\n");
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.exit_code, 1);
  // After the 1000th pass the text holds the call it started with.
  EXPECT_EQ(r.out, Unresolved("Ping.Go\r\n"));
  EXPECT_FALSE(Exists("main.asm"));
}

// The argument bound to @1 is the text "@1", so each replacement brings back the same line. The
// reference is bound, so only the faulty line is shown, without the "not found" message that an
// unbound one gets.
TEST_F(BrismondExpansionTest, ASelfReferencingArgumentEndsByTheReplacementBound) {
  Write("main.src", "        Video.Print(@1)\r\n");
  Write("Video.mac", kVideoMac);
  RunResult r = Run("brismond", {"main.src"});
  // Two passes try the call; each ends its first body line at the bound.
  const std::string fault = "source line fault:        mov si, @1\r\n";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, kBanner + fault + fault + kUnresolvedMessage + "\r\nVideo.Print\r\n");
  EXPECT_FALSE(Exists("main.asm"));
}

}  // namespace
