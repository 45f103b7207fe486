// brismond as a process: banner, run-time errors, pass-through output, include order,
// the unresolved report, the empty output, and the console on and off a terminal: never
// cleared, its text as the locale says wherever it goes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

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
  // A name of 254 bytes, not cut, is that file, from a source line or a body line; so is
  // one that ends at a NUL before the line's cut.
  Write("Lib.mac", "Q\r\n nop\r\n.\r\nI\r\n#" + kept + "\r\n Lib.N\r\n.\r\nN\r\n.\r\n");
  Write("nul.inc", "NUL ENDED\r\n");
  Write("main.src", " Lib.Q\r\n#" + kept + "\r\n Lib.I\r\n#nul.inc" + std::string("\0", 1) +
                        std::string(300, 'z') + "\r\n");
  RunResult r = Run("brismond", {"main.src"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("main.asm"), " nop\r\nWRONG FILE\r\nNUL ENDED\r\nWRONG FILE\r\n");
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
// environment given ("NAME=VALUE" set, "NAME" unset); returns what the terminal showed.
std::string RunOnTerminal(const std::string& dir, const std::string& arg,
                          const std::vector<std::string>& environment, int* exit_code) {
  termios raw;
  cfmakeraw(&raw);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const std::string& variable : environment) {
      size_t equals = variable.find('=');
      if (equals == std::string::npos) unsetenv(variable.c_str());
      else setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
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

std::string RunOnTerminal(const std::string& dir, const std::string& arg, int* exit_code) {
  return RunOnTerminal(dir, arg, {"LC_ALL=C"}, exit_code);
}

TEST_F(BrismondTest, NothingClearsTheTerminal) {
  // A clear on a shared terminal would erase what make and other tools printed before.
  Write("main.src", "Video.Print(msg)\r\n");
  for (const char* term : {"TERM=xterm", "TERM=linux", "TERM=dumb", "TERM"}) {
    for (const char* arg : {"", "main.src"}) {
      int code = -1;
      std::string shown = RunOnTerminal(dir_, arg, {"LC_ALL=C", term}, &code);
      EXPECT_EQ(code, *arg ? 1 : 0) << term;
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << term << ": " << shown;
      EXPECT_EQ(shown.rfind(kBanner, 0), 0u) << term << ": " << shown;
    }
  }
}

TEST_F(BrismondTest, TheLocaleDecidesHowTheRussianMessageIsShownWhereverItGoes) {
  Write("main.src", "Video.Print(msg)\r\n");
  const std::string legible =
      "\xD0\x9D\xD0\xB5\xD0\xB2\xD0\xBE\xD0\xB7\xD0\xBC\xD0\xBE\xD0\xB6\xD0\xBD"
      "\xD0\xBE \xD0\xBD\xD0\xB0\xD0\xB9\xD1\x82\xD0\xB8 \xD0\xBE\xD0\xBF\xD1\x80"
      "\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5:";
  // LC_ALL, else LC_CTYPE, else LANG; a UTF-8 locale that is only named (not installed
  // here) converts too.
  struct Case {
    std::vector<std::string> environment;
    bool utf8;
  };
  const Case cases[] = {
      {{"LC_ALL=C.UTF-8"}, true},
      {{"LC_ALL=xx_XX.UTF-8"}, true},
      {{"LC_ALL=xx_XX.utf8@euro"}, true},
      {{"LC_ALL=C"}, false},
      {{"LC_ALL=xx_XX.KOI8-R"}, false},
      {{"LC_ALL=xx_XX"}, false},
      {{"LC_ALL", "LC_CTYPE=C.UTF-8", "LANG=C"}, true},
      {{"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"}, true},
      {{"LC_ALL=C", "LC_CTYPE=C.UTF-8", "LANG=C.UTF-8"}, false},
      {{"LC_ALL", "LC_CTYPE=C", "LANG=C.UTF-8"}, false},
      {{"LC_ALL", "LC_CTYPE", "LANG"}, false},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& v : c.environment) what += v + " ";
    std::string expected = kBanner + (c.utf8 ? legible : kUnresolvedMessage) + "\r\nVideo.Print\r\n";
    int code = -1;
    EXPECT_EQ(RunOnTerminal(dir_, "main.src", c.environment, &code), expected) << what;
    EXPECT_EQ(code, 1) << what;
    // A build log (a pipe here) gets the same text as the terminal.
    ChildSetup setup;
    setup.environment = c.environment;
    RunResult r = Run("brismond", {"main.src"}, "", setup);
    EXPECT_EQ(r.out, expected) << what << " (pipe)";
  }
}

TEST_F(BrismondTest, RunTimeErrorLineFollowsTheConsoleLines) {
  int code = -1;
  std::string shown = RunOnTerminal(dir_, "none.src", &code);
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
