// brismond as a process: banner, run-time errors, pass-through output, include order,
// the unresolved report, the empty output, and the console on and off a terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/process.h"

namespace {

const std::string kBanner = "Brismond 1.03/DOS\r\n";

class BrismondTest : public ProgramTest {};

TEST_F(BrismondTest, WithoutArgumentShowsOnlyTheBanner) {
  RunResult r = Run("brismond", {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kBanner);
}

TEST_F(BrismondTest, MissingSourceIsRunTimeError2) {
  RunResult r = Run("brismond", {"none.src"});
  EXPECT_EQ(r.exit_code, 2);
  ASSERT_EQ(r.out.substr(0, kBanner.size()), kBanner);
  EXPECT_TRUE(IsStopLine(r.out.substr(kBanner.size()), 2)) << r.out;
  RunResult d = Run("brismond", {"nodir\\none.src"});
  EXPECT_EQ(d.exit_code, 3);
  EXPECT_TRUE(IsStopLine(d.out.substr(kBanner.size()), 3)) << d.out;
}

TEST_F(BrismondTest, SourceWithoutCallsIsWrittenAsRead) {
  Write("plain.src", "mov ax, bx\nstill one line\r" + std::string(300, 'x') +
                         "\r\n\tlast\x1A" "ignored.junk\r\n");
  RunResult r = Run("brismond", {"plain.src", "ignored"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(Read("plain.asm"),
            "mov ax, bx\nstill one line\r\n" + std::string(255, 'x') + "\r\n\tlast\r\n");
}

TEST_F(BrismondTest, IncludedFilesComeBehindTheTextInOrderMet) {
  Write("main.src", "#a.inc\r\nX\r\n#b.inc\r\nY\r\n");
  Write("a.inc", "A1\r\n");
  Write("b.inc", "B1\r\n");
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("main.asm"), "X\r\nY\r\nA1\r\nB1\r\n");

  Write("nest.src", "#a.inc\r\nX\r\n");
  Write("a.inc", "#c.inc\r\nA1\r\n");
  Write("c.inc", "C1\r\n");
  r = Run("brismond", {"nest.src"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("nest.asm"), "X\r\nA1\r\nC1\r\n");
}

TEST_F(BrismondTest, MissingIncludeEndsTheRunWithExit1) {
  Write("main.src", "X\r\n#none.inc \r\n");
  Write("main.asm", "old");
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, kBanner + "file not found:none.inc \r\n");
  EXPECT_EQ(Read("main.asm"), "old");
}

// An include line is cut at 255 bytes like every line, so "#" and a 255-byte name keep 254
// bytes of it: a name that was cut is no file's name, even where a file has those 254.
// The same for a body line cut when its library was read, or cut by a substitution.
// (A pass reads includes, and a text runs a pass only when it holds a call: the bodies
// here call Lib.N, so that the pass after theirs reads their include lines.)
TEST_F(BrismondTest, AnIncludeNameThatWasCutIsNotFound) {
  std::string kept(254, 'n');
  Write(kept, "WRONG FILE\r\n");
  struct Case {
    const char* what;
    std::string main, include, library;
  } cases[] = {
      {"in the source", " Lib.Q\r\n#" + kept + "m\r\n", "", "Q\r\n nop\r\n.\r\n"},
      {"in an include file", " Lib.Q\r\n#a.inc\r\n", "#" + kept + "mm\r\n",
       "Q\r\n nop\r\n.\r\n"},
      {"in a macro body", " Lib.Q\r\n", "",
       "Q\r\n#" + kept + "m\r\n Lib.N\r\n.\r\nN\r\n.\r\n"},
      {"made by a substitution", " Lib.Q(" + std::string(60, 'n') + ")\r\n", "",
       "Q\r\n#" + std::string(200, 'n') + "@1\r\n Lib.N\r\n.\r\nN\r\n.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("main.src", c.main);
    Write("a.inc", c.include);
    Write("Lib.mac", c.library);
    RunResult r = Run("brismond", {"main.src"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, kBanner + "file not found:" + kept + "\r\n");
    EXPECT_FALSE(Exists("main.asm"));
  }
  // A name of 254 bytes, not cut, is that file, from a source line or a body line.
  Write("Lib.mac", "Q\r\n nop\r\n.\r\nI\r\n#" + kept + "\r\n Lib.N\r\n.\r\nN\r\n.\r\n");
  Write("main.src", " Lib.Q\r\n#" + kept + "\r\n Lib.I\r\n");
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("main.asm"), " nop\r\nWRONG FILE\r\nWRONG FILE\r\n");
}

TEST_F(BrismondTest, UnresolvedCallsAreListedAndNoOutputIsWritten) {
  Write("main.src", "        Video.Print(msg)\r\nnop\r\n        Video.Print(bye)\r\n");
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, kBanner + kUnresolvedMessage + "\r\nVideo.Print\r\nVideo.Print\r\n");
  EXPECT_FALSE(Exists("main.asm"));
}

TEST_F(BrismondTest, FileThatIncludesItselfEndsOutOfMemory) {
  Write("self.src", "#self.src\r\nnop\r\n");
  RunResult r = Run("brismond", {"self.src"});
  EXPECT_EQ(r.exit_code, 203);
  EXPECT_TRUE(IsStopLine(r.out.substr(kBanner.size()), 203)) << r.out;
  EXPECT_FALSE(Exists("self.asm"));
}

TEST_F(BrismondTest, EmptySourceMakesAnEmptyOutput) {
  Write("empty.src", "");
  Write("empty.asm", "stale output");
  RunResult r = Run("brismond", {"empty.src"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(Exists("empty.asm"));
  EXPECT_EQ(Read("empty.asm"), "");

  Write("eof.src", "\x1A" "nothing.here\r\n");
  r = Run("brismond", {"eof.src"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(Exists("eof.asm"));
  EXPECT_EQ(Read("eof.asm"), "");
}

TEST_F(BrismondTest, SourceNamedLikeItsOutputIsReplaced) {
  Write("TEST.ASM", "nop\r\n");
  RunResult r = Run("brismond", {"TEST.ASM"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("TEST.ASM"), "nop\r\n");
  EXPECT_FALSE(Exists("TEST.asm"));
}

// Runs brismond with a new pseudo-terminal as its terminal and standard output, with the
// locale and TERM given (an empty term leaves TERM unset); returns what the terminal showed.
std::string RunOnTerminal(const std::string& dir, const std::string& arg,
                          const std::string& locale, const std::string& term, int* exit_code) {
  termios raw;
  cfmakeraw(&raw);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("LC_ALL", locale.c_str(), 1);
    if (term.empty()) unsetenv("TERM"); else setenv("TERM", term.c_str(), 1);
    std::string program = ProgramPath("brismond");
    if (arg.empty()) execl(program.c_str(), program.c_str(), nullptr);
    execl(program.c_str(), program.c_str(), arg.c_str(), nullptr);
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(master);
  return shown;
}

const std::string kClear = "\x1b[H\x1b[2J";

TEST_F(BrismondTest, TheScreenIsClearedOnlyOnATerminalThatCanClear) {
  struct Case {
    const char* term;
    bool clears;
  };
  for (const Case& c : {Case{"xterm", true}, Case{"linux", true}, Case{"dumb", false},
                        Case{"", false}}) {
    int code = -1;
    std::string shown = RunOnTerminal(dir_, "", "C", c.term, &code);
    EXPECT_EQ(code, 0) << c.term;
    EXPECT_EQ(shown, (c.clears ? kClear : "") + kBanner) << c.term;
  }
  // Standard output that is no terminal (a build log) never gets the clear.
  RunResult r = Run("brismond", {});
  EXPECT_EQ(r.out, kBanner);
}

TEST_F(BrismondTest, ATerminalShowsTheRussianMessageLegibly) {
  Write("main.src", "Video.Print(msg)\r\n");
  const std::string legible =
      "\xD0\x9D\xD0\xB5\xD0\xB2\xD0\xBE\xD0\xB7\xD0\xBC\xD0\xBE\xD0\xB6\xD0\xBD"
      "\xD0\xBE \xD0\xBD\xD0\xB0\xD0\xB9\xD1\x82\xD0\xB8 \xD0\xBE\xD0\xBF\xD1\x80"
      "\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5:";
  // A UTF-8 locale converts, also one that is only named (not installed here).
  struct Case {
    const char* locale;
    bool utf8;
  };
  for (const Case& c : {Case{"C.UTF-8", true}, Case{"xx_XX.UTF-8", true},
                        Case{"xx_XX.utf8@euro", true}, Case{"C", false},
                        Case{"xx_XX.KOI8-R", false}, Case{"xx_XX", false}}) {
    int code = -1;
    std::string shown = RunOnTerminal(dir_, "main.src", c.locale, "xterm", &code);
    EXPECT_EQ(code, 1) << c.locale;
    EXPECT_EQ(shown, kClear + kBanner + (c.utf8 ? legible : kUnresolvedMessage) +
                         "\r\nVideo.Print\r\n")
        << c.locale;
  }
  // Into a build log the message goes as its CP866 bytes, whatever the locale.
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.out, kBanner + kUnresolvedMessage + "\r\nVideo.Print\r\n");
}

TEST_F(BrismondTest, RunTimeErrorLineFollowsTheConsoleLines) {
  int code = -1;
  std::string shown = RunOnTerminal(dir_, "none.src", "C", "dumb", &code);
  EXPECT_EQ(code, 2);
  ASSERT_EQ(shown.substr(0, kBanner.size()), kBanner);
  EXPECT_TRUE(IsStopLine(shown.substr(kBanner.size()), 2)) << shown;
}

TEST_F(BrismondTest, BreakWhileReadingShowsCaretCAndExits255) {
  // "#" alone includes standard input; the run waits there until the break.
  Write("main.src", "#\r\nVideo.Print(x)\r\n");
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    std::string program = ProgramPath("brismond");
    execl(program.c_str(), program.c_str(), "main.src", nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::string shown;
  char buffer[256];
  while (shown.size() < kBanner.size()) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<size_t>(n));
  }
  usleep(200 * 1000);
  kill(pid, SIGINT);
  for (;;) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(in[1]);
  close(out[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(shown, kBanner + "^C\r\n");
  EXPECT_FALSE(Exists("main.asm"));
}

}  // namespace
