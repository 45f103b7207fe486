// Fuzz target: a whole expansion of an arbitrary source against arbitrary macro libraries
// and include files, written into a temporary directory and expanded in-process.
//
// Input: the source file, then any number of further files, each introduced by a line
// "=== NAME" (NAME "exe:X" puts X beside the program instead of beside the source). File
// bytes are kept exactly, so lines end in CR LF as the expander reads them. "/" and "\"
// become "_" everywhere, so no name reaches outside the directory.
//
// Some inputs end the program on purpose: a missing include ("file not found:", exit 1),
// a text that outgrows 65535 lines (exit 203). Each input is therefore run first in a
// worker, a forked copy of this process that takes one input after another and is
// forked anew only when a run has ended it. Only when the worker finishes an input is it
// run again in-process, where libFuzzer sees its coverage and its sanitizer reports, and
// its products (the .asm file and temp.txt) must equal the worker's. A worker that dies
// of a signal or a sanitizer report is also followed by the in-process run, to reproduce
// the fault there. A worker still busy after half a second (passes up to the pass bound
// over a growing text) is given a break, which the expander must notice at its next
// pass; such an input is not run in-process, so the fuzzer leaves slow inputs behind.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/console.h"
#include "common/program_end.h"
#include "expander/driver.h"
#include "expander/expander_state.h"
#include "expander/line_list.h"
#include "expander/macro_library.h"
#include "expander/repeated_calls.h"
#include "fuzz/work_directory.h"

namespace {

using Bytes = std::string;

constexpr size_t kMaxFiles = 8;
constexpr size_t kMaxNameLength = 40;
constexpr int kSlowMs = 500;          // then the worker is given a break (Ctrl-C)
constexpr int kBreakGraceMs = 30000;  // a worker still running then counts as hung
constexpr int kSanitizerDeath = 99;   // the worker's exit code after a sanitizer report
const char kSourceName[] = "main.src";
const char kOutputName[] = "main.asm";
const char kTraceName[] = "temp.txt";
const char kExeDir[] = "bin";

struct InputFile {
  Bytes name;  // relative to workDir
  Bytes bytes;
};


Bytes Sanitized(Bytes s) {
  for (char& c : s)
    if (c == '/' || c == '\\') c = '_';
  return s;
}

// The file a header line "=== NAME" introduces; an empty name when it names none.
Bytes FileName(Bytes header) {
  size_t end = header.find_first_of("\r\n");
  Bytes name = Sanitized(header.substr(0, end));
  for (char& c : name)
    if (c == '\0') c = '_';
  bool beside_program = name.compare(0, 4, "exe:") == 0;
  if (beside_program) name.erase(0, 4);
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameLength) return {};
  if (!beside_program && name == kExeDir) return {};
  return beside_program ? Bytes(kExeDir) + "/" + name : name;
}

// Lines here end at LF only, so that a file's own CR LF line ends stay in its bytes.
std::vector<InputFile> SplitInput(const Bytes& input) {
  std::vector<InputFile> files{{kSourceName, {}}};
  bool dropping = false;  // bytes of a section whose name names no file
  for (size_t pos = 0; pos < input.size();) {
    size_t lf = input.find('\n', pos);
    size_t next = lf == Bytes::npos ? input.size() : lf + 1;
    Bytes line = input.substr(pos, next - pos);
    pos = next;
    if (line.compare(0, 4, "=== ") == 0) {
      Bytes name = FileName(line.substr(4));
      dropping = name.empty() || files.size() == kMaxFiles;
      if (!dropping) files.push_back({name, {}});
    } else if (!dropping) {
      files.back().bytes += Sanitized(line);
    }
  }
  return files;
}

void RemoveFilesIn(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  Check(d != nullptr, "cannot list the work directory");
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || (dir == "." && name == kExeDir)) continue;
    unlink((dir + "/" + name).c_str());
  }
  closedir(d);
}

void WriteFile(const std::string& name, const Bytes& bytes) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0, "cannot create an input file");
  Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        "cannot write an input file");
  close(fd);
}

// The file's bytes, or "<none>" when it does not exist.
Bytes ReadFile(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) return "<none>";
  Bytes bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  close(fd);
  return bytes;
}

void PrepareDirectory(const std::vector<InputFile>& files) {
  RemoveFilesIn(".");
  RemoveFilesIn(kExeDir);
  for (const InputFile& file : files) WriteFile(file.name, file.bytes);
}

std::vector<Bytes> Lines(LineList* list) {
  std::vector<Bytes> lines;
  for (uint32_t i = 0; i < Count(list); ++i) lines.push_back(Get(list, i).str());
  return lines;
}

Bytes AsTextFile(const std::vector<Bytes>& lines) {
  Bytes bytes;
  for (const Bytes& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The repeated-call listing step by step on the source's call names: each search writes
// the list to trace first. Returns the list as the listing leaves it.
std::vector<Bytes> ModelListing(std::vector<Bytes> names, Bytes* trace) {
  size_t i = 0, n = names.size();
  while (i + 2 < n) {
    bool repeated = false;
    for (;;) {
      *trace = AsTextFile(names);
      auto later = std::find(names.begin() + static_cast<long>(i) + 1, names.end(), names[i]);
      if (later == names.end()) break;
      repeated = true;
      names.erase(later);
    }
    if (repeated) ++i; else names.erase(names.begin() + static_cast<long>(i));
    n = names.size();
  }
  if (i < names.size()) names.erase(names.begin() + static_cast<long>(i));
  return names;
}

// ListRepeatedCalls on the loaded source, checked against the step-by-step listing:
// the same list left, and temp.txt as the last search wrote it (or as it was).
void ListAndCheck(LineList* calls) {
  Bytes want_trace = ReadFile(kTraceName);
  std::vector<Bytes> want = ModelListing(Lines(calls), &want_trace);
  ListRepeatedCalls(&state.sourceLines, &state.repeatedCalls);
  Check(Lines(&state.repeatedCalls) == want, "the repeated-call listing's list");
  Check(ReadFile(kTraceName) == want_trace, "temp.txt differs from the listing's last search");
}

// The expander's run from loading the source to writing its product, without the
// console set-up that RunExpander does once per process.
void Expand() {
  ResetExpanderState();
  ForgetMacroLibraries();
  LoadFromFile(&state.sourceLines, kSourceName);
  LineList loaded;
  Init(&loaded);
  CopyFrom(&loaded, &state.sourceLines);
  LineList calls;
  Init(&calls);
  CollectCalls(&loaded, &calls);
  bool had_calls = Count(&calls) > 0;
  ListAndCheck(&calls);

  ExpandUntilStable(&state.sourceLines, &state.passOutput);
  if (Count(&state.previousCalls) == 0) {
    Clear(&calls);
    CollectCalls(&state.sourceLines, &calls);
    Check(Count(&calls) == 0, "a finished expansion still holds a call");
    if (!had_calls) Check(Equals(&loaded, &state.sourceLines), "a text without calls changed");
    SaveToFile(&state.sourceLines, kOutputName);
  }
  Check(Count(&state.passOutput) == 0, "the pass output is not empty after the passes");
  Done(&calls);
  Done(&loaded);
  Done(&state.sourceLines);
  Done(&state.passOutput);
  Done(&state.previousCalls);
  Done(&state.repeatedCalls);
}

void RemoveWorkDirectory() {
  if (workDir.empty() || chdir(workDir.c_str()) != 0) return;
  RemoveFilesIn(".");
  RemoveFilesIn(kExeDir);
  rmdir(kExeDir);
  if (chdir("/") == 0) rmdir(workDir.c_str());
}

void SanitizerDeath() { _exit(kSanitizerDeath); }

// The worker, and the pipes that start an input ('g') and report it done ('d').
pid_t worker = -1;
int toWorker = -1;
int fromWorker = -1;

// libFuzzer's handlers, inherited by the worker, would write the unit it was forked in
// as the crash; the worker's faults are for the parent to see and to reproduce.
void DefaultSignals() {
  for (int sig : {SIGABRT, SIGALRM, SIGFPE, SIGILL, SIGTERM, SIGUSR1, SIGUSR2, SIGXFSZ})
    signal(sig, SIG_DFL);
}

[[noreturn]] void WorkerLoop(int requests, int replies) {
  DefaultSignals();
  __sanitizer_set_death_callback(SanitizerDeath);
  if (!std::getenv("QUENOR_FUZZ_CONSOLE")) {
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 2);  // the in-process run reports the fault
  }
  BreakNoticedLater();
  EnterWorkDirectory();
  char request;
  for (;;) {
    ssize_t got = read(requests, &request, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) break;
    Expand();
    if (write(replies, "d", 1) != 1) break;
  }
  _exit(0);
}

void StartWorker() {
  int requests[2], replies[2];
  Check(pipe(requests) == 0 && pipe(replies) == 0, "cannot make the worker's pipes");
  worker = fork();
  Check(worker >= 0, "fork failed");
  if (worker == 0) {
    close(requests[1]);
    close(replies[0]);
    WorkerLoop(requests[0], replies[1]);
  }
  close(requests[0]);
  close(replies[1]);
  toWorker = requests[1];
  fromWorker = replies[0];
}

long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// True when the worker has answered within ms; false when it is still busy.
bool AnswerWithin(int ms) {
  long deadline = NowMs() + ms;
  for (long left = ms; left > 0; left = deadline - NowMs()) {
    pollfd ready{fromWorker, POLLIN, 0};
    int r = poll(&ready, 1, static_cast<int>(left));
    if (r > 0) return true;
    Check(r == 0 || errno == EINTR, "poll failed");
  }
  return false;
}

// The worker's wait status once it has ended; the next input forks a new one.
int WorkerEnded() {
  close(toWorker);
  close(fromWorker);
  int status = 0;
  while (waitpid(worker, &status, 0) < 0) Check(errno == EINTR, "waitpid failed");
  worker = -1;
  return status;
}

// Runs the prepared input in the worker. Returns -1 when the worker finished it, else the
// wait status of the worker that the run ended. A worker that runs long is given a break,
// which the expander notices at its next pass; one that still runs is hung.
int RunInWorker() {
  if (worker < 0) StartWorker();
  Check(write(toWorker, "g", 1) == 1, "cannot start the worker");
  bool broken = !AnswerWithin(kSlowMs);
  if (broken) {
    kill(worker, SIGINT);
    if (!AnswerWithin(kBreakGraceMs)) {
      kill(worker, SIGKILL);
      WorkerEnded();
      Check(false, "the expansion went on after a break: hung inside a pass");
    }
  }
  char reply;
  if (read(fromWorker, &reply, 1) != 1) return WorkerEnded();
  if (broken) {  // it finished just before the break, which may still be pending in it
    kill(worker, SIGKILL);
    WorkerEnded();
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  char pattern[] = "/tmp/quenor_expansion_fuzz.XXXXXX";
  MakeWorkDirectory("expansion_fuzz", pattern, argc, argv);
  EnterWorkDirectory();
  Check(mkdir(kExeDir, 0755) == 0, "cannot make the program directory");
  CommandLineSet(kSourceName, workDir + "/" + kExeDir + "/brismond");
  ConsoleOpen();
  // "#" alone includes standard input; console lines go to standard output.
  int null_in = open("/dev/null", O_RDONLY);
  if (null_in >= 0) dup2(null_in, 0);
  if (!std::getenv("QUENOR_FUZZ_CONSOLE")) {
    int null_out = open("/dev/null", O_WRONLY);
    if (null_out >= 0) dup2(null_out, 1);
  }
  signal(SIGPIPE, SIG_IGN);  // a worker that has gone shows as a failed write
  LeaveWorkDirectory();
  std::atexit(RemoveWorkDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<InputFile> files = SplitInput(Bytes(reinterpret_cast<const char*>(data), size));
  EnterWorkDirectory();
  PrepareDirectory(files);
  int status = RunInWorker();
  bool worker_faulted = status != -1 && (WIFSIGNALED(status) ||
                        (WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerDeath));
  if (status != -1 && !worker_faulted) {  // the program ended itself on purpose
    LeaveWorkDirectory();
    return 0;
  }
  Bytes worker_output = ReadFile(kOutputName);
  Bytes worker_trace = ReadFile(kTraceName);
  PrepareDirectory(files);
  Expand();
  if (worker_faulted) {
    std::fprintf(stderr, "expansion_fuzz: the worker ended with %s %d\n",
                 WIFSIGNALED(status) ? "signal" : "exit code",
                 WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
  }
  Check(!worker_faulted, "the worker died, the same run in-process did not");
  Check(ReadFile(kOutputName) == worker_output, "the output differs between two runs");
  Check(ReadFile(kTraceName) == worker_trace, "temp.txt differs between two runs");
  LeaveWorkDirectory();
  return 0;
}
