// Helpers for tests that run the built programs as processes in a temporary directory,
// with no controlling terminal, their standard output captured.
#ifndef TESTS_PROCESS_H_
#define TESTS_PROCESS_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scratch_dir.h"

struct RunResult {
  int exit_code = -1;  // the exit status, or 128 + signal when killed
  std::string out;     // standard output, byte for byte
  std::string err;     // standard error
};

// The path of a built program ("brismond", "ilbgen", "dbgdat").
std::string ProgramPath(const std::string& program);

// How the child is set up beyond the defaults (a new session, the caller's user).
struct ChildSetup {
  int uid = -1;                 // run as this user (and its group) when not -1
  int umask_bits = -1;          // the child's umask when not -1
  bool close_stdout = false;    // start with descriptor 1 closed
  long file_size_limit = -1;    // RLIMIT_FSIZE in bytes when not -1
  bool ignore_file_size_signal = false;  // start with SIGXFSZ ignored
  // LC_ALL of the child: "C" unless a test is about the locale, so that console bytes do not
  // depend on the locale the tests were started in.
  std::string locale = "C";
  // Further variables, "NAME=VALUE" set or "NAME" unset, after LC_ALL ("LC_ALL" unsets it).
  std::vector<std::string> environment;
  long address_space_limit = -1;  // RLIMIT_AS in bytes when not -1
};

// A copy of the program at path in a new directory that every user may enter, for a
// program that another user runs (directly, or named to a tool such as strace); its
// directory goes to *copy_dir, which the caller removes. Empty when it cannot be made.
std::string ReachableCopy(const std::string& path, std::string* copy_dir);

// Runs program_path with args in directory dir, in a new session (no controlling
// terminal), standard input fed from input. Waits at most 60 s, then kills it. Run as
// another user (setup.uid), the program is run from a copy in a fresh directory that every
// user may enter, since its own may be private.
RunResult RunIn(const std::string& dir, const std::string& program_path,
                const std::vector<std::string>& args, const std::string& input = "",
                const ChildSetup& setup = ChildSetup());

// Starts program_path with args in dir, in a new session, with standard output and error on
// /dev/null and standard input read from stdin_path (empty: an input that is at its end at
// once, whatever /dev/null is); returns its process id. WaitExit gives its exit status, or
// 128 + the signal that ended it.
int StartIn(const std::string& dir, const std::string& program_path,
            const std::vector<std::string>& args, const std::string& stdin_path = "");
int WaitExit(int pid);

// True when text is exactly the run-time error stop's line for code, with its CR LF.
bool IsStopLine(const std::string& text, int code);

// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Creates or replaces a file with exactly these bytes (directories on the way are made).
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
// The path of a program found on PATH, or empty.
std::string FindInPath(const std::string& program);

// word as one word of a shell command line, quoted: blanks and any other bytes kept.
std::string ShellQuoted(const std::string& word);
// The same for a make recipe or a ninja command: "$" doubled as both want it.
std::string BuildCommandQuoted(const std::string& word);

// A character device that takes every write and reads as empty, for tests of products
// that are devices: a node of its own made in dir where that is allowed (root), else
// /dev/null when it is such a device. Empty when there is none; *why then says why.
std::string NullDevice(const std::string& dir, std::string* why);

// A fresh temporary directory per test, removed afterwards.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a built program in the test's directory.
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                const std::string& input = "", const ChildSetup& setup = ChildSetup()) {
    return RunIn(dir_, ProgramPath(program), args, input, setup);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) { WriteFileBytes(Path(name), bytes); }
  std::string Read(const std::string& name) const { return ReadFileBytes(Path(name)); }
  bool Exists(const std::string& name) const { return PathExists(Path(name)); }

  ScratchDir scratch_;  // removed with everything in it when the test ends
  std::string dir_;
};

// The CP866 bytes of the expander's unresolved-call message.
extern const char kUnresolvedMessage[];

#endif  // TESTS_PROCESS_H_
