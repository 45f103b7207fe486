// Fuzz target: a whole run of brismond on an arbitrary source against arbitrary macro
// libraries and include files, in-process, with a forked run now and then to compare.
//
// Input: the source file, then any number of further files, each introduced by a line
// "=== NAME" (NAME "exe:X" puts X beside the program instead of beside the source). File
// bytes are kept exactly, so lines end in CR LF as the expander reads them. "/" and "\"
// become "_" everywhere, so no name reaches outside the directory. A name given again
// replaces that file's bytes.
//
// Every input runs in-process: an end of the program (the run-time error stop, "file not
// found:", the break) comes back here through the end handler, which jumps out of the run;
// then the run's record is dropped (a run per input), the platform layer's state reset, and
// what the abandoned frames had allocated is freed (the allocations of the run are
// tracked). One input in four gets a break at a check the input's hash picks, raised as
// the real SIGINT that the program's handler notes; the others get one once their work
// passes a step budget (lines handled, not time). A run is checked: its exit code among
// the defined ones, its console's last line, temp.txt against the step-by-step listing, its
// .asm (written only on success, with no call left, the source itself when it had no
// call), no file left behind, no descriptor left open, no more checks for a break than the
// step bound. One input in a hundred, and every input that reaches code not reached
// before, also runs in a forked child that ends as the program does; its exit code,
// console and products must equal the in-process run's. Files live in a RAM-backed
// directory made once per fuzzing process and emptied between inputs. QUENOR_FUZZ_CONSOLE=1
// shows each run's exit code and console on standard error.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/common_state.h"
#include "common/console.h"
#include "common/dos_file.h"
#include "common/os.h"
#include "common/program_end.h"
#include "expander/driver.h"
#include "expander/expander_state.h"
#include "expander/line_list.h"
#include "fuzz/coverage_counters.h"
#include "fuzz/work_directory.h"

namespace {

using Bytes = std::string;

constexpr size_t kMaxFiles = 8;
constexpr size_t kMaxNameLength = 40;
constexpr int kSanitizerDeath = 99;  // the forked run's exit code after a sanitizer report
constexpr unsigned kForkEvery = 100;   // besides the inputs with new coverage
constexpr unsigned kBreakEvery = 4;    // inputs with a break at a chosen check
constexpr unsigned kBreakChecks = 64;  // the break comes at one of the first checks
// Every other run is given a break once its text has grown past kLineBudget lines, or
// once the lines of its text summed over its checks (about the lines its passes handled)
// pass kWorkBudget: a long run (passes up to the pass bound over a growing text) ends there
// as a break ends it, so the fuzzer leaves it behind. Steps, not time.
constexpr uint32_t kLineBudget = 2048;
constexpr long kWorkBudget = 16384;
// The step bound: a run of at most kMaxPasses passes over at most 65535 lines makes far
// fewer checks for a break than this; more is a hang.
constexpr long kMaxChecks = 1L << 26;
const char kSourceName[] = "main.src";
const char kOutputName[] = "main.asm";
const char kTraceName[] = "temp.txt";
const char kExeDir[] = "bin";
const char kBreakLine[] = "^C\r\n";

// Exit codes a run may end with: 0 (product written), 1 (unresolved calls, "file not
// found:"), 255 (break) and the run-time error stop's DOS numbers.
const int kDefinedCodes[] = {0,   1,   255, kFileNotFound, kPathNotFound, kTooManyOpenFiles,
                             kAccessDenied, kDiskWriteError, kWriteProtected, kDriveNotReady,
                             kGeneralFailure, kOutOfMemory};

struct InputFile {
  Bytes name;  // relative to workDir
  Bytes bytes;
};

// What a run leaves: its exit code, its console, its products and any other new file.
struct Outcome {
  int code = 0;
  bool ended = false;  // ended through an end of the program (in-process: the handler)
  Bytes console;
  Bytes output;  // main.asm, "<none>" when there is none
  Bytes trace;   // temp.txt
  std::vector<Bytes> strays;  // files that are neither inputs nor products
};

Bytes consoleDir;
int inProcessConsole = -1;  // standard output of the in-process runs

// ---- Files ----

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

// Lines here end at LF only, so that a file's own CR LF line ends stay in its bytes. A
// section that names a file again replaces its bytes, as writing it again would.
std::vector<InputFile> SplitInput(const Bytes& input) {
  std::vector<InputFile> files{{kSourceName, {}}};
  constexpr size_t kNone = SIZE_MAX;  // a section whose name names no file
  size_t current = 0;
  for (size_t pos = 0; pos < input.size();) {
    size_t lf = input.find('\n', pos);
    size_t next = lf == Bytes::npos ? input.size() : lf + 1;
    Bytes line = input.substr(pos, next - pos);
    pos = next;
    if (line.compare(0, 4, "=== ") == 0) {
      Bytes name = FileName(line.substr(4));
      auto same = std::find_if(files.begin(), files.end(),
                               [&](const InputFile& f) { return f.name == name; });
      if (name.empty()) {
        current = kNone;
      } else if (same != files.end()) {
        current = static_cast<size_t>(same - files.begin());
        files[current].bytes.clear();
      } else if (files.size() == kMaxFiles) {
        current = kNone;
      } else {
        current = files.size();
        files.push_back({name, {}});
      }
    } else if (current != kNone) {
      files[current].bytes += Sanitized(line);
    }
  }
  return files;
}

// Names of the files in dir ("." leaves the program directory out).
std::vector<Bytes> FilesIn(const std::string& dir) {
  std::vector<Bytes> names;
  DIR* d = opendir(dir.c_str());
  Check(d != nullptr, "cannot list the work directory");
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || (dir == "." && name == kExeDir)) continue;
    names.push_back(dir == "." ? name : dir + "/" + name);
  }
  closedir(d);
  return names;
}

void EmptyDirectory() {
  for (const Bytes& name : FilesIn(".")) unlink(name.c_str());
  for (const Bytes& name : FilesIn(kExeDir)) unlink(name.c_str());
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

Bytes ReadAll(int fd) {
  Bytes bytes;
  char buffer[4096];
  Check(lseek(fd, 0, SEEK_SET) == 0, "cannot rewind a console file");
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

// Every file a run left (listed by Strays) is removed, so the directory is empty again.
std::vector<Bytes> present;

void RemovePresent() {
  for (const Bytes& name : present) unlink(name.c_str());
  present.clear();
}

// REQUIRES: the directory is empty but for the files in present.
void PrepareDirectory(const std::vector<InputFile>& files) {
  RemovePresent();
  for (const InputFile& file : files) WriteFile(file.name, file.bytes);
}

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameIgnoringCase(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

// The file a product named name goes to, as a DOS name finds it: the input file of that
// name, else the one input file whose name matches it without regard to case, else name.
Bytes ProductPath(const char* name, const std::vector<InputFile>& files) {
  const Bytes* found = nullptr;
  int matches = 0;
  for (const InputFile& file : files) {
    if (file.name == name) return name;
    if (SameIgnoringCase(file.name, name) && ++matches == 1) found = &file.name;
  }
  return matches == 1 ? *found : Bytes(name);
}

// ---- Allocations of a run, so that an end in-process frees what the frames it left held ----

// Open addressing over the live allocations made while tracking is on; a slot belongs to
// this run when its generation is the current one, and a freed one stays as a tombstone.
struct TrackedSlot {
  const volatile void* pointer;  // nullptr: a tombstone
  size_t size;
  unsigned generation;
};
// A run may hold many live allocations (a resolved call per distinct call name, and local
// labels make new names in every pass): the table is large, and its pages are taken from
// the system only as they are touched.
constexpr size_t kTrackedSlots = 1u << 22;
constexpr size_t kMostTracked = kTrackedSlots / 2;
TrackedSlot* tracked;  // kTrackedSlots of them
uint32_t* trackedOrder;  // the slots of this generation in the order taken (kMostTracked)
TrackedSlot* compacted;  // room for Compact (kMostTracked)
unsigned generation = 1;
size_t trackedUsed;    // slots of this generation, tombstones included
bool tracking;
bool trackingOverflowed;
// The thread of the runs: libFuzzer's own threads (its memory watch) allocate at any
// time, and what they hold is neither the run's nor to be touched from here.
pthread_t trackingThread;

bool OnRunThread() { return pthread_equal(pthread_self(), trackingThread) != 0; }

size_t SlotOf(const volatile void* p) {
  uint64_t h = reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15u;
  return static_cast<size_t>(h >> 42) & (kTrackedSlots - 1);
}

void Insert(const volatile void* p, size_t size) {
  size_t i = SlotOf(p);
  while (tracked[i].generation == generation) i = (i + 1) & (kTrackedSlots - 1);
  tracked[i] = {p, size, generation};
  trackedOrder[trackedUsed++] = static_cast<uint32_t>(i);
}

// The table once more with the live allocations only: the tombstones are dropped.
// Allocates nothing (it runs inside the allocation hook).
void Compact() {
  size_t live = 0;
  for (size_t k = 0; k < trackedUsed; ++k) {
    TrackedSlot& slot = tracked[trackedOrder[k]];
    if (slot.pointer) compacted[live++] = slot;
    slot.generation = 0;
  }
  trackedUsed = 0;
  for (size_t k = 0; k < live; ++k) Insert(compacted[k].pointer, compacted[k].size);
}

void OnMalloc(const volatile void* p, size_t size) {
  if (!tracking || !p || !OnRunThread()) return;
  if (trackedUsed >= kMostTracked) {
    Compact();
    // Still crowded after compacting: compacting again soon would cost more than the run.
    if (trackedUsed >= kMostTracked / 2) {
      trackingOverflowed = true;
      tracking = false;
      return;
    }
  }
  size_t i = SlotOf(p);
  while (tracked[i].generation == generation) i = (i + 1) & (kTrackedSlots - 1);
  tracked[i] = {p, size, generation};
  trackedOrder[trackedUsed++] = static_cast<uint32_t>(i);
}

void OnFree(const volatile void* p) {
  if (!tracking || !p || !OnRunThread()) return;
  for (size_t i = SlotOf(p); tracked[i].generation == generation;
       i = (i + 1) & (kTrackedSlots - 1)) {
    if (tracked[i].pointer == p) {
      tracked[i].pointer = nullptr;
      return;
    }
  }
}

// Zero-filled memory from the system, its pages taken only as they are touched. A forked
// child does not get them (it tracks nothing), so a fork need not copy their page tables.
void* ZeroPages(size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  Check(madvise(p, size, MADV_DONTFORK) == 0, "cannot keep the allocation table from a fork");
  return p;
}

void StartTracking() {
  trackingThread = pthread_self();
  ++generation;
  trackedUsed = 0;
  trackingOverflowed = false;
  tracking = true;
}

// Frees what is still live of the allocations since StartTracking: memory of frames an
// end jumped out of. Buffers of files (64 KiB, the one size the platform layer takes
// from malloc) go back to free, the rest to operator delete.
void FreeAbandoned() {
  Check(!trackingOverflowed, "too many live allocations to track in one run");
  std::vector<TrackedSlot> live;
  tracking = false;
  for (size_t k = 0; k < trackedUsed; ++k)
    if (tracked[trackedOrder[k]].pointer) live.push_back(tracked[trackedOrder[k]]);
  for (const TrackedSlot& slot : live) {
    void* p = const_cast<void*>(slot.pointer);
    if (slot.size == (1u << 16)) std::free(p); else ::operator delete(p);
  }
}

// ---- The run in-process ----

std::jmp_buf endJump;
int endCode;
ExpanderState* current;  // the run in progress, made and dropped per input
long checks;       // checks for a break in this run
long breakAtCheck;  // 0: no break
long breakRaisedAt;  // the check at which the break came; 0: none
long work;           // lines of the text summed over the checks so far

[[noreturn]] void JumpBack(int code) {
  endCode = code;
  std::longjmp(endJump, 1);
}

// Each check for a break counts towards the step bound; at the chosen one the break comes,
// as the real signal, just before the program looks.
void CountCheck() {
  ++checks;
  Check(checks <= kMaxChecks, "more checks for a break than a bounded run makes: a hang");
  if (breakRaisedAt) return;
  // At a pass's start (where the checks are) the text holds every line of the run.
  uint32_t lines = current ? Count(&current->text) : 0;
  work += lines;
  bool chosen = breakAtCheck ? checks == breakAtCheck : lines > kLineBudget || work > kWorkBudget;
  if (chosen) {
    breakRaisedAt = checks;
    raise(SIGINT);
  }
}

// libFuzzer's own handlers (its timeout is SIGALRM), put back after each run: the program
// installs its own for the break and for every signal that ends it.
constexpr int kLastStandardSignal = 31;
struct sigaction savedActions[kLastStandardSignal + 1];

void SaveSignals() {
  for (int sig = 1; sig <= kLastStandardSignal; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, nullptr, &savedActions[sig]);
}
void RestoreSignals() {
  for (int sig = 1; sig <= kLastStandardSignal; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &savedActions[sig], nullptr);
}

// The program's start as main makes it (the break, the ending signals), a crash left to
// whoever reports it: libFuzzer in-process, the parent of a forked run.
void StartAsMain(bool forked) {
  StartProgramEnd(BreakMode::kNoticedLater);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    if (forked)
      signal(sig, SIG_DFL);
    else
      sigaction(sig, &savedActions[sig], nullptr);
  }
}

// Everything a finished run leaves in process-wide state is put back to its start; the
// run's own record is dropped by its caller.
void ResetAfterRun(bool jumped) {
  ResetCommonState();
  if (jumped) FreeAbandoned();
  tracking = false;
}

// Notes in present every file the run left; returns those that are neither inputs nor
// products.
std::vector<Bytes> Strays(const std::vector<InputFile>& files) {
  std::vector<Bytes> strays;
  present = FilesIn(".");
  for (const Bytes& name : FilesIn(kExeDir)) present.push_back(name);
  Bytes output = ProductPath(kOutputName, files), trace = ProductPath(kTraceName, files);
  for (const Bytes& name : present) {
    if (name == output || name == trace) continue;
    bool input = std::any_of(files.begin(), files.end(),
                             [&](const InputFile& f) { return f.name == name; });
    if (!input) strays.push_back(name);
  }
  return strays;
}

// The program as main runs it, the command line set already: RunProgram's exit code.
Outcome RunInProcess(const std::vector<InputFile>& files) {
  Check(ftruncate(inProcessConsole, 0) == 0, "cannot empty the console file");
  Check(lseek(inProcessConsole, 0, SEEK_SET) == 0, "cannot rewind the console file");
  checks = 0;
  work = 0;
  breakRaisedAt = 0;
  common.breakCheckHook = CountCheck;
  SetEndHandler(JumpBack);
  // A run per input, dropped whole while its allocations are still tracked, so that only
  // what abandoned frames held is left for FreeAbandoned.
  StartTracking();
  auto run = std::make_unique<ExpanderState>();
  Init(run.get(), SettingsFromCommandLine());
  current = run.get();
  Outcome outcome;
  StartAsMain(false);
  if (setjmp(endJump) == 0) {
    outcome.code = RunProgram(current);
  } else {
    outcome.code = endCode;
    outcome.ended = true;
  }
  current = nullptr;
  Done(run.get());
  run.reset();
  ResetAfterRun(outcome.ended);
  RestoreSignals();
  outcome.console = ReadAll(inProcessConsole);
  outcome.output = ReadFile(ProductPath(kOutputName, files));
  outcome.trace = ReadFile(ProductPath(kTraceName, files));
  outcome.strays = Strays(files);
  return outcome;
}

// ---- Models ----

std::vector<Bytes> Lines(LineList* list) {
  std::vector<Bytes> lines;
  for (const LineNode* node = list->head; node; node = node->next)
    lines.emplace_back(LineBytes(node), node->length);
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

// What the expander reads of a text file (its lines, and their call names); false when
// reading it ends the program (a text beyond 65535 lines).
struct TextRead {
  std::vector<Bytes> lines;
  std::vector<Bytes> calls;
};

bool ReadText(const char* name, TextRead* text) {
  common.breakCheckHook = nullptr;
  SetEndHandler(JumpBack);
  LineStorage storage;
  StartTracking();
  Init(&storage);
  bool ended = false;
  if (setjmp(endJump) == 0) {
    LineList lines, calls;
    Init(&lines, &storage);
    Init(&calls, &storage);
    DosFile file;
    DosOpenRead(name, &file);
    AppendFileLines(&lines, &file, 0, 0);
    DosClose(&file);
    CollectCalls(&lines, &calls);
    tracking = false;  // what the model keeps outlives the run
    text->lines = Lines(&lines);
    text->calls = Lines(&calls);
  } else {
    ended = true;
  }
  Done(&storage);
  ResetAfterRun(ended);
  return !ended;
}

// ---- Forked runs ----

void SanitizerDeath() { _exit(kSanitizerDeath); }

// libFuzzer's handlers, inherited by the child, would write the unit it was forked in as
// the crash; the child's faults are reported by its parent.
void DefaultSignals() {
  for (int sig : {SIGABRT, SIGALRM, SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGTERM, SIGUSR1,
                  SIGUSR2, SIGXFSZ})
    signal(sig, SIG_DFL);
}

// The same run in a child that ends as the program does (the end of the process).
Outcome RunForked(const std::vector<InputFile>& files) {
  Bytes console_name = consoleDir + "/forked";
  int console = open(console_name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  Check(console >= 0, "cannot make the forked run's console file");
  pid_t child = fork();
  Check(child >= 0, "fork failed");
  if (child == 0) {
    DefaultSignals();
    __sanitizer_set_death_callback(SanitizerDeath);
    dup2(console, 1);
    tracking = false;  // the allocation table stayed with the parent
    checks = 0;
    work = 0;
    breakRaisedAt = 0;
    common.breakCheckHook = CountCheck;
    StartAsMain(true);
    ExpanderState run;
    Init(&run, SettingsFromCommandLine());
    current = &run;
    OsExit(RunProgram(&run));
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) Check(errno == EINTR, "waitpid failed");
  if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerDeath)) {
    std::fprintf(stderr, "expansion_fuzz: the forked run ended with %s %d\n",
                 WIFSIGNALED(status) ? "signal" : "exit code",
                 WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    Check(false, "the forked run died, the same run in-process did not");
  }
  Outcome outcome;
  outcome.code = WEXITSTATUS(status);
  outcome.console = ReadAll(console);
  close(console);
  outcome.output = ReadFile(ProductPath(kOutputName, files));
  outcome.trace = ReadFile(ProductPath(kTraceName, files));
  outcome.strays = Strays(files);
  return outcome;
}

uint64_t Hash(const uint8_t* data, size_t size) {
  uint64_t h = 0xCBF29CE484222325u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3u;
  return h ^ (h >> 31);
}

// ---- Checks ----

bool EndsWith(const Bytes& s, const Bytes& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void CheckOutcome(const Outcome& run, const std::vector<InputFile>& files, bool model_read,
                  const TextRead& source, const Bytes& trace_before, bool broken) {
  Check(std::find(std::begin(kDefinedCodes), std::end(kDefinedCodes), run.code) !=
            std::end(kDefinedCodes),
        "the run ended with an exit code that no end defines");
  if (broken) {
    Check(run.ended && run.code == 255, "a break at a check did not end the run there");
    Check(EndsWith(run.console, kBreakLine), "a break did not end the console with ^C");
  }
  if (run.ended && run.code != 255 && run.code != 1) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at ", run.code);
    size_t last = run.console.rfind("Runtime error ");
    Check(last != Bytes::npos && run.console.compare(last, std::strlen(line), line) == 0,
          "a stop's console does not end with its run-time error line");
  }
  Check(run.strays.empty(), "a run left a file behind that is neither input nor product");
  bool wrote = run.code == 0;
  Bytes output = ProductPath(kOutputName, files);
  bool wrote_before = std::any_of(files.begin(), files.end(),
                                  [&](const InputFile& f) { return f.name == output; });
  if (!wrote && !wrote_before) Check(run.output == "<none>", "a failed run wrote its .asm");
  if (wrote) {
    Check(run.output != "<none>", "a run that succeeded wrote no .asm");
    TextRead product;
    Check(ReadText(output.c_str(), &product), "the .asm cannot be read back");
    Check(product.calls.empty(), "a finished expansion still holds a call");
    if (model_read && source.calls.empty())
      Check(run.output == AsTextFile(source.lines), "a text without calls changed");
  }
  // The listing runs before the first pass: any end after the load leaves its temp.txt.
  if (model_read && !broken) {
    Bytes want_trace = trace_before;
    ModelListing(source.calls, &want_trace);
    Check(run.trace == want_trace, "temp.txt differs from the listing's last search");
  }
}

void CheckSame(const Outcome& a, const Outcome& b) {
  if (a.code != b.code)
    std::fprintf(stderr, "expansion_fuzz: exit code %d in-process, %d forked\n", a.code, b.code);
  Check(a.code == b.code, "the exit code differs between the in-process and the forked run");
  Check(a.console == b.console, "the console differs between the in-process and the forked run");
  Check(a.output == b.output, "the .asm differs between the in-process and the forked run");
  Check(a.trace == b.trace, "temp.txt differs between the in-process and the forked run");
}

bool showConsole;  // QUENOR_FUZZ_CONSOLE set: each run's console goes to standard error

int LowestFreeDescriptor() {
  int fd = dup(0);
  Check(fd >= 0, "dup failed");
  close(fd);
  return fd;
}

void RemoveWorkDirectory() {
  if (!workDir.empty() && chdir(workDir.c_str()) == 0) {
    EmptyDirectory();
    rmdir(kExeDir);
    if (chdir("/") == 0) rmdir(workDir.c_str());
  }
  if (!consoleDir.empty()) {
    unlink((consoleDir + "/in-process").c_str());
    unlink((consoleDir + "/forked").c_str());
    rmdir(consoleDir.c_str());
  }
}

}  // namespace

// A use after free is caught while the block is among the last ones freed, up to the
// quarantine's size. A run here frees a few megabytes at most (its text stays under the
// line budget), so 32 MB still covers it many times over, and keeps the process small:
// the default 256 MB sends every new block to fresh pages, and a sampled fork copies them.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MakeWorkDirectory("expansion_fuzz", argc, argv);
  consoleDir = MakeTemporaryDirectory("quenor_expansion_console");
  EnterWorkDirectory();
  Check(mkdir(kExeDir, 0755) == 0, "cannot make the program directory");
  CommandLineSet({kSourceName}, workDir + "/" + kExeDir + "/brismond");
  // The locale is asked once per process, before any run's memory is tracked: what the
  // system's lookup takes lives as long as the process.
  OsConsoleTextOf(OsStandardOutput());
  // "#" alone includes standard input: an empty pipe, so the in-process and the forked run
  // read the same nothing (a file there would be read on by the fork where the other
  // stopped, and /dev/null may be a file on a broken machine). Console lines go to a file
  // per run.
  int empty_in[2];
  Check(pipe(empty_in) == 0, "cannot make the empty standard input");
  close(empty_in[1]);
  if (empty_in[0] != 0) {
    dup2(empty_in[0], 0);
    close(empty_in[0]);
  }
  Bytes console_name = consoleDir + "/in-process";
  inProcessConsole = open(console_name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  Check(inProcessConsole >= 0, "cannot make the console file");
  dup2(inProcessConsole, 1);
  close(inProcessConsole);
  inProcessConsole = 1;
  signal(SIGPIPE, SIG_IGN);
  tracked = static_cast<TrackedSlot*>(ZeroPages(kTrackedSlots * sizeof(TrackedSlot)));
  trackedOrder = static_cast<uint32_t*>(ZeroPages(kMostTracked * sizeof(uint32_t)));
  compacted = static_cast<TrackedSlot*>(ZeroPages(kMostTracked * sizeof(TrackedSlot)));
  Check(tracked && trackedOrder && compacted, "no memory for the allocation table");
  Check(__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0,
        "cannot install the allocation hooks");
  LeaveWorkDirectory();
  showConsole = std::getenv("QUENOR_FUZZ_CONSOLE") != nullptr;
  std::atexit(RemoveWorkDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer sets its handlers after the initialisation: saved at the first input, so that
  // a failed check still reaches its handler, which writes the input out.
  static bool signals_saved = false;
  if (!signals_saved) SaveSignals();
  signals_saved = true;
  std::vector<InputFile> files = SplitInput(Bytes(reinterpret_cast<const char*>(data), size));
  uint64_t hash = Hash(data, size);
  breakAtCheck = hash % kBreakEvery == 0 ? 1 + static_cast<long>((hash >> 8) % kBreakChecks) : 0;
  EnterWorkDirectory();
  PrepareDirectory(files);
  Bytes trace_before = ReadFile(ProductPath(kTraceName, files));
  TextRead source;
  bool model_read = ReadText(kSourceName, &source);

  int free_descriptor = LowestFreeDescriptor();
  Outcome in_process = RunInProcess(files);
  bool broken = breakRaisedAt != 0;
  Check(!broken || checks == breakRaisedAt, "the run went on after a break");
  if (showConsole) {
    std::fprintf(stderr, "expansion_fuzz: exit code %d, break at check %ld of %ld, console:\n",
                 in_process.code, breakAtCheck, checks);
    std::fwrite(in_process.console.data(), 1, in_process.console.size(), stderr);
  }
  if (LowestFreeDescriptor() != free_descriptor) {
    char link[4096] = {};
    std::string fd_path = "/proc/self/fd/" + std::to_string(free_descriptor);
    ssize_t n = readlink(fd_path.c_str(), link, sizeof link - 1);
    std::fprintf(stderr, "expansion_fuzz: descriptor %d open: %s\n", free_descriptor,
                 n > 0 ? link : "?");
    Check(false, "a run left a descriptor open");
  }
  CheckOutcome(in_process, files, model_read, source, trace_before, broken);

  bool fresh = NewCoverage();
  if ((fresh && in_process.ended) || (hash >> 16) % kForkEvery == 0) {
    PrepareDirectory(files);
    Outcome forked = RunForked(files);
    CheckSame(in_process, forked);
    Check(forked.strays.empty(), "the forked run left a file behind");
  }
  RemovePresent();
  LeaveWorkDirectory();
  return 0;
}
