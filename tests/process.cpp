// Running the built programs as child processes for the process tests.
#include "tests/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Starts programs as child processes and gives the tests their output, exit code and files. A
// captured run sets up three pipes, forks, applies the limits, environment and user asked for in
// the child, replaces the child by the program, then pumps the pipes until both outputs close and
// collects the exit status. StartIn instead leaves a program running without capture, to be waited
// for later with WaitExit. The rest are helpers for files, quoting, searching PATH and finding a
// null device.
const char kUnresolvedMessage[] =
    "\x8D\xA5\xA2\xAE\xA7\xAC\xAE\xA6\xAD\xAE \xAD\xA0\xA9\xE2\xA8 "
    "\xAE\xAF\xE0\xA5\xA4\xA5\xAB\xA5\xAD\xA8\xA5:";

std::string ProgramPath(const std::string& program) {
  return std::string(QUENOR_BIN_DIR) + "/" + program;
}

namespace {

// The monotonic clock does not jump when the system time is set, so a deadline built on it holds.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Feeds input and drains both outputs until the child closes them or time runs out.
void Pump(int in_fd, const std::string& input, int out_fd, int err_fd, RunResult* result,
          pid_t pid) {
  size_t sent = 0;
  // Closing the pipe at once gives the child the end of its input instead of leaving it waiting.
  if (input.empty()) { close(in_fd); in_fd = -1; }
  // A write of what does not fit must not block: the child may be waiting for its standard
  // error to be drained before it reads on.
  if (in_fd >= 0) fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  // One limit of 60 seconds for the whole run, not for each read.
  double deadline = Now() + 60;
  char buffer[65536];
  // Ends with the two outputs, whether or not the input was used up, so a child that ignores its
  // input does not hold the loop.
  while (out_fd >= 0 || err_fd >= 0) {
    // Built anew each round because closed descriptors drop out.
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    // Wakes after a second even when nothing happens, so that the deadline is also checked for a
    // silent child.
    int ready = poll(fds, n, 1000);
    // The child ends by signal 9, which WaitExit later reports as 137.
    if (Now() > deadline) { kill(pid, SIGKILL); break; }
    if (ready <= 0) continue;
    for (int i = 0; i < n; ++i) {
      // Hang-up and error events count too, so the read below gets to see the end of a closed
      // pipe.
      if (!fds[i].revents) continue;
      int fd = fds[i].fd;
      if (fd == in_fd) {
        ssize_t w = write(in_fd, input.data() + sent, input.size() - sent);
        if (w > 0) sent += static_cast<size_t>(w);
        // A full pipe (EAGAIN) is tried again later. Another error, such as EPIPE from a child
        // that closed its input, ends the feeding without failing the run.
        if ((w < 0 && errno != EAGAIN) || sent == input.size()) { close(in_fd); in_fd = -1; }
        continue;
      }
      ssize_t r = read(fd, buffer, sizeof buffer);
      if (r > 0) {
        (fd == out_fd ? result->out : result->err).append(buffer, static_cast<size_t>(r));
      } else {
        close(fd);
        if (fd == out_fd) out_fd = -1; else err_fd = -1;
      }
    }
  }
  // The input may still be open here if the child never read it all, and the outputs are too after
  // a timeout.
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
}

}  // namespace

namespace {

// Runs in the forked child and does not return. It leaves with _exit, so the test process's exit
// handlers and buffered output are not run a second time. Code 126 means the directory could not
// be entered, 127 that the program could not be started; a relative program path counts from dir.
[[noreturn]] void Exec(const std::string& dir, const std::string& program_path,
                       const std::vector<std::string>& args) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program_path.c_str(), argv.data());
  _exit(127);
}

}  // namespace

// Returns the process id without waiting, or -1 when no pipe or process can be made. With an empty
// stdin_path the program reads an input already at its end; its outputs are thrown away.
int StartIn(const std::string& dir, const std::string& program_path,
            const std::vector<std::string>& args, const std::string& stdin_path) {
  int ended[2] = {-1, -1};  // an input at its end: a pipe whose writing end is closed
  if (stdin_path.empty() && pipe(ended) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int in = stdin_path.empty() ? ended[0] : open(stdin_path.c_str(), O_RDONLY);
    // If the child kept this writing end, its own standard input would never come to an end.
    if (ended[1] >= 0) close(ended[1]);
    int null = open("/dev/null", O_RDWR);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    // A descriptor that is already 0, 1 or 2 is one the program needs and must stay open.
    if (in > 2) close(in);
    if (null > 2) close(null);
    setenv("LC_ALL", "C", 1);
    Exec(dir, program_path, args);
  }
  if (ended[0] >= 0) close(ended[0]);
  if (ended[1] >= 0) close(ended[1]);
  return pid;
}

// Gives the exit code, or 128 plus the signal number for a killed child, as shells do: signal 11
// gives 139.
int WaitExit(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

namespace {

// The run itself, program_path reachable by the user it runs as.
RunResult RunReachable(const std::string& dir, const std::string& program_path,
                       const std::vector<std::string>& args, const std::string& input,
                       const ChildSetup& setup) {
  RunResult result;
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return result;
  // Writing to a child that has closed its input must give an error to Pump, not kill the test
  // process. The setting lasts for the rest of the process and is inherited by the program.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: /dev/tty cannot be opened
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Descriptors 0 to 2 are copies by now. A writing end of the input left open here would keep
    // the program from seeing its end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (setup.close_stdout) close(1);
    if (setup.umask_bits >= 0) umask(static_cast<mode_t>(setup.umask_bits));
    // A negative value means no limit; 0 is a real limit under which no byte can be written to a
    // file.
    if (setup.file_size_limit >= 0) {
      rlimit limit = {static_cast<rlim_t>(setup.file_size_limit),
                      static_cast<rlim_t>(setup.file_size_limit)};
      // Code 125 marks a child that could not be set up, apart from the 126 and 127 of Exec.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    // By default, passing the file size limit kills the program; with the signal ignored, the
    // write fails with EFBIG instead.
    signal(SIGXFSZ, setup.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
    setenv("LC_ALL", setup.locale.c_str(), 1);
    // NAME=value sets a variable and a bare NAME removes it. The first equals sign splits, so
    // A=b=c sets A to b=c. Coming after LC_ALL, an entry can still override the locale.
    for (const std::string& variable : setup.environment) {
      size_t equals = variable.find('=');
      if (equals == std::string::npos) unsetenv(variable.c_str());
      else setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    // Set after the environment changes, which may need memory themselves.
    if (setup.address_space_limit >= 0) {
      rlimit limit = {static_cast<rlim_t>(setup.address_space_limit),
                      static_cast<rlim_t>(setup.address_space_limit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    // The group must change first: once the user is changed, the process no longer has the right
    // to do it.
    if (setup.uid >= 0 && (setgid(static_cast<gid_t>(setup.uid)) != 0 ||
                           setuid(static_cast<uid_t>(setup.uid)) != 0))
      _exit(125);
    Exec(dir, program_path, args);
  }
  // While the parent held the writing ends of the outputs, its reads would never see their end and
  // Pump would run to its deadline.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Has to come before the wait: a child blocked on a full output pipe would never exit. Pump also
  // closes the three descriptors it is given.
  Pump(in[1], input, out[0], err[0], &result, pid);
  result.exit_code = WaitExit(pid);
  return result;
}

}  // namespace

// A copy of the program at path in a new directory that every user may enter, so that
// another user can run it wherever the build tree is. Its directory goes to *copy_dir;
// empty when it cannot be made.
std::string ReachableCopy(const std::string& path, std::string* copy_dir) {
  // A writable array, since mkdtemp puts the name it chose in place of the X letters.
  char pattern[] = "/tmp/quenor-bin-XXXXXX";
  if (!mkdtemp(pattern)) return "";
  *copy_dir = pattern;
  std::string copy = *copy_dir + "/" + std::filesystem::path(path).filename().string();
  std::error_code err;
  std::filesystem::copy_file(path, copy, err);
  // mkdtemp makes a directory that its owner alone may enter, so both modes are opened up for the
  // other user.
  if (err || chmod(copy_dir->c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0) return "";
  return copy;
}

// A run as another user goes through a temporary copy of the program, removed afterwards. If the
// copy fails, nothing is run and the reason is put in err.
RunResult RunIn(const std::string& dir, const std::string& program_path,
                const std::vector<std::string>& args, const std::string& input,
                const ChildSetup& setup) {
  if (setup.uid < 0) return RunReachable(dir, program_path, args, input, setup);
  std::string copy_dir;
  std::string copy = ReachableCopy(program_path, &copy_dir);
  RunResult result;
  if (copy.empty()) {
    result.err = "cannot copy " + program_path + " where another user may run it";
  } else {
    result = RunReachable(dir, copy, args, input, setup);
  }
  std::error_code ignored;
  // Set even when the copying failed after the directory was made, so that directory is removed as
  // well.
  if (!copy_dir.empty()) std::filesystem::remove_all(copy_dir, ignored);
  return result;
}

// True when text is the stop line "Runtime error NNN at SSSS:OOOO." and CR LF.
bool IsStopLine(const std::string& text, int code) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", code);
  std::string head = std::string("Runtime error ") + number + " at ";
  // The 12 bytes after the head are nine for SSSS:OOOO and three for the full stop, CR and LF.
  if (text.size() != head.size() + 12 || text.compare(0, head.size(), head) != 0) return false;
  for (size_t i = 0; i < 9; ++i) {
    char c = text[head.size() + i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    // Position 4 is the colon; the other eight must be digits or upper-case A to F, so 0A1F:00C3
    // passes and 0a1f:00c3 does not.
    if (i == 4 ? c != ':' : !hex) return false;
  }
  return text.compare(text.size() - 3, 3, ".\r\n") == 0;
}

// A file that cannot be opened gives the same empty string as an empty file; PathExists tells them
// apart.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  // Makes missing parent directories, so a test can write one/sub/deep.inc straight away.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FindInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    // Empty entries are passed over: in /usr/bin::/bin the middle one has end equal to start.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link to a missing target still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

void ProgramTest::SetUp() {
  // A fatal failure here keeps the test body from running with an empty directory name.
  ASSERT_FALSE(scratch_.path.empty());
  dir_ = scratch_.path;
}

void ProgramTest::TearDown() {}

// Inside single quotes the shell changes nothing, so a quote in the word closes them, adds an
// escaped quote and opens them again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Quotes for the shell first and then doubles each dollar sign for the build tool, which turns $$
// back into one: a$b becomes 'a$$b'.
std::string BuildCommandQuoted(const std::string& word) {
  std::string quoted;
  for (char c : ShellQuoted(word)) quoted += c == '$' ? std::string("$$") : std::string(1, c);
  return quoted;
}

namespace {

// A character device 1,3 that takes a write and reads as empty.
bool IsNullDevice(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != makedev(1, 3))
    return false;
  int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  char c;
  // The device number alone is not enough: the node must really take a byte and then read as
  // empty.
  bool works = write(fd, "x", 1) == 1 && read(fd, &c, 1) == 0;
  close(fd);
  return works;
}

}  // namespace

// Tries a node of its own in dir first, which needs root, then the system's /dev/null. If neither
// works it returns an empty string and puts the reason in *why.
std::string NullDevice(const std::string& dir, std::string* why) {
  std::string own = dir + "/null-device";
  if (geteuid() == 0 && mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    // The umask takes bits from the mode given to mknod, for example 0666 down to 0644 under 022;
    // this puts them back.
    chmod(own.c_str(), 0666);
    if (IsNullDevice(own)) return own;
    unlink(own.c_str());  // a file system that refuses devices (nodev)
  }
  if (IsNullDevice("/dev/null")) return "/dev/null";
  *why = "no device node can be made here and /dev/null is no null device";
  return "";
}
