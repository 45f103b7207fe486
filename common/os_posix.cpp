// The operating system on POSIX (Linux first): descriptors, errno, signals and terminals.
// Calls that an end inside a signal handler makes are async-signal-safe.
#include "common/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/common_state.h"

namespace {

// Descriptors 0, 1 and 2 belong to the console: a file never takes one, so console text
// and the stop line never land in it when a standard descriptor was closed.
int AboveStandard(int fd) {
  if (fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int err = errno;
  close(fd);
  errno = err;
  return moved;
}

int OpenFlags(OsOpenMode mode) {
  switch (mode) {
    case OsOpenMode::kRead:
      return O_RDONLY;
    case OsOpenMode::kWrite:
      return O_WRONLY;
    case OsOpenMode::kCreateTruncate:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OsOpenMode::kCreateNew:
      return O_WRONLY | O_CREAT | O_EXCL;
    case OsOpenMode::kWriteInPlace:
      return O_WRONLY | O_NOFOLLOW;
  }
  return O_RDONLY;
}

OsKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return OsKind::kRegular;
  if (S_ISDIR(mode)) return OsKind::kDirectory;
  return OsKind::kOther;
}

// 0 when an entry at path that owner made may choose where bytes go: it is not in a
// sticky directory, or the caller or the directory's owner made it (the rule Linux applies
// to world-writable sticky directories, here for group-shared ones too); EACCES when not;
// else the error that keeps it from being known.
int OwnerMayLead(const std::string& path, uid_t owner) {
  struct stat dir;
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (stat(parent.c_str(), &dir) != 0) return errno;
  bool trusted = !(dir.st_mode & S_ISVTX) || owner == geteuid() || owner == dir.st_uid;
  return trusted ? 0 : EACCES;
}

// The same for the link at path: whether it may choose what is written through it.
int LinkMayLead(const std::string& path) {
  struct stat link;
  if (lstat(path.c_str(), &link) != 0) return errno;
  return OwnerMayLead(path, link.st_uid);
}

// EACCES when path is a FIFO that another user planted in a sticky directory (its reader
// would take the product), checked before the open that would wait for that reader; else 0.
int RefusedFifo(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return 0;
  return OwnerMayLead(path, st.st_uid) == 0 ? 0 : EACCES;
}

// The rest of an in-place open (kWriteInPlace) once path was opened without following a
// link (fd, or -1 and errno): a regular file is emptied; a link is followed only to a
// device or FIFO; a FIFO another user planted is refused. Returns the descriptor, or -1 and
// errno.
int FinishInPlace(const std::string& path, int fd) {
  struct stat st;
  if (fd < 0) {
    if (errno != ELOOP) return -1;
    if (lstat(path.c_str(), &st) != 0) return -1;
    if (!S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return -1;
    }
    if (int refused = LinkMayLead(path)) {
      errno = refused;
      return -1;
    }
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    int known = fstat(fd, &st);
    if (known == 0 && !S_ISREG(st.st_mode)) return fd;
    int err = known == 0 ? EACCES : errno;  // a link to a regular file is not followed
    close(fd);
    errno = err;
    return -1;
  }
  int err = fstat(fd, &st) != 0 ? errno : 0;
  if (!err && S_ISFIFO(st.st_mode) && OwnerMayLead(path, st.st_uid) != 0) err = EACCES;
  if (!err && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) err = errno;
  if (err) {
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// True for the codeset "UTF-8" in any spelling ("utf8", "UTF8", ...).
bool IsUtf8Codeset(std::string codeset) {
  for (char& c : codeset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return codeset == "utf-8" || codeset == "utf8";
}

// True when the codeset part of a locale name ("ru_RU.UTF-8", "de_DE.utf8@euro") is UTF-8.
bool NameSaysUtf8(const char* name) {
  const char* dot = std::strchr(name, '.');
  return dot && IsUtf8Codeset(std::string(dot + 1, std::strcspn(dot + 1, "@")));
}

// Whether the codeset of the locale in force (LC_ALL, else LC_CTYPE, else LANG) is UTF-8.
// The name's codeset decides when it gives one, also for a locale that is named but not
// installed here (common on build machines).
bool LocaleIsUtf8() {
  // A name that says its codeset (or is C or POSIX) decides without the locale's files
  // being loaded; only a name without one asks the system.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (!name || !*name) continue;
    if (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return false;
    if (std::strchr(name, '.')) return NameSaysUtf8(name);
    break;
  }
  // A name without a codeset: the installed locale's (none installed: not UTF-8).
  if (!std::setlocale(LC_CTYPE, "")) return false;
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset && IsUtf8Codeset(codeset);
  std::setlocale(LC_CTYPE, "C");  // back to the C locale the programs work in
  return utf8;
}

void OnBreakSignal(int) { common.osOnBreak(); }

// A signal that ends the process (SIGTERM, SIGHUP, a resource limit, ...): the end work,
// then the signal ends the process as it would have.
void OnEndSignal(int signal_number) {
  common.osOnEnd();
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);  // delivered as the handler returns
}

// The signals whose default is not to end the process (or that cannot be caught), and
// the two with handlers of their own: every other signal, real-time ones included, ends
// the process after the end work (a file-size limit in a build sandbox is SIGXFSZ, a
// crash SIGSEGV or SIGABRT, SIGPWR a failing power supply, ...).
const int kOtherSignals[] = {
    SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH,
    SIGINT,  // the break
    SIGPIPE,  // ignored: a closed pipe is a write error
#ifdef SIGINFO
    SIGINFO,
#endif
#ifdef SIGTHR
    SIGTHR,
#endif
};

bool EndsTheProcess(int signal_number) {
  for (int other : kOtherSignals)
    if (signal_number == other) return false;
  return true;
}

// The highest signal number the system has (the last real-time one on Linux).
int LastSignal() {
#ifdef SIGRTMAX
  return SIGRTMAX;
#else
  return NSIG - 1;
#endif
}

// A signal ignored by whoever started the run (nohup) stays ignored, but for a break and
// a request to end: those always reach the program.
void Install(int signal_number, void (*handler)(int)) {
  bool keep_ignored = signal_number != SIGINT && signal_number != SIGTERM;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);  // one handler at a time
  action.sa_flags = 0;  // no restart: a blocked open or read returns and notices the break
  struct sigaction before;
  if (keep_ignored && sigaction(signal_number, nullptr, &before) == 0 &&
      before.sa_handler == SIG_IGN)
    return;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

OsHandle OsStandardInput() { return 0; }
OsHandle OsStandardOutput() { return 1; }
OsHandle OsStandardError() { return 2; }

OsKind OsKindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return OsKind::kNone;
  return KindOfMode(st.st_mode);
}

OsError OsLookUp(const std::string& path, OsEntry* entry) {
  *entry = OsEntry();
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  entry->exists = true;
  entry->link = S_ISLNK(st.st_mode);
  if (entry->link && stat(path.c_str(), &st) != 0)  // a link to nothing, or in a loop
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? 0 : errno;
  entry->kind = KindOfMode(st.st_mode);
  entry->permissions = static_cast<unsigned>(st.st_mode & 0777);
  return 0;
}

bool OsEntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool OsSameName(const std::string& a, const std::string& b) { return a == b; }

bool OsListDirectory(const std::string& dir, std::vector<std::string>* names, OsError* err) {
  DIR* listing = opendir(dir.c_str());
  if (!listing) {
    if (err) *err = errno;
    return false;
  }
  for (;;) {
    errno = 0;  // readdir tells the end from a failure only by errno
    const dirent* entry = readdir(listing);
    if (!entry) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names->emplace_back(entry->d_name);
  }
  int failure = errno;
  closedir(listing);
  if (err) *err = failure;
  return failure == 0;
}

OsError OsOpen(const std::string& path, OsOpenMode mode, OsHandle* handle,
               void (*on_interrupt)()) {
  for (;;) {
    int refused = mode == OsOpenMode::kWriteInPlace ? RefusedFifo(path) : 0;
    if (refused) return refused;
    BeginWait(on_interrupt);
    int fd = open(path.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NOCTTY, 0666);
    // The in-place open's second open (a link followed to a FIFO) waits as well.
    if (mode == OsOpenMode::kWriteInPlace) fd = FinishInPlace(path, fd);
    EndWait();
    if (fd >= 0) fd = AboveStandard(fd);
    if (fd >= 0) {
      struct stat st;
      if (mode == OsOpenMode::kRead && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;  // a directory is not a file
      }
      *handle = fd;
      NoteHandleOpened(fd);
      return 0;
    }
    if (errno != EINTR) return errno;
    if (on_interrupt) on_interrupt();
  }
}

OsError OsRead(OsHandle handle, void* buffer, size_t n, size_t* got, void (*on_interrupt)()) {
  for (;;) {
    BeginWait(on_interrupt);
    ssize_t r = read(static_cast<int>(handle), buffer, n);
    EndWait();
    if (r >= 0) {
      *got = static_cast<size_t>(r);
      return 0;
    }
    if (errno != EINTR) return errno;
    if (on_interrupt) on_interrupt();
  }
}

OsError OsWriteAll(OsHandle handle, const void* data, size_t n, void (*on_interrupt)()) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    BeginWait(on_interrupt);
    ssize_t w = write(static_cast<int>(handle), bytes, n);
    EndWait();
    if (w < 0 && errno == EINTR) {
      if (on_interrupt) on_interrupt();
      continue;
    }
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// Each piece is at most PIPE_BUF bytes, which a pipe that polls writable takes whole.
OsError OsWriteNoWait(OsHandle handle, const void* data, size_t n) {
  const char* bytes = static_cast<const char*>(data);
  int fd = static_cast<int>(handle);
  while (n > 0) {
    pollfd ready = {fd, POLLOUT, 0};
    int polled = poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return errno;
    if (polled == 0 || !(ready.revents & POLLOUT)) return EAGAIN;
    ssize_t w = write(fd, bytes, n < PIPE_BUF ? n : PIPE_BUF);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

OsError OsClose(OsHandle handle) {
  NoteHandleClosed(handle);
  if (close(static_cast<int>(handle)) != 0 && errno != EINTR) return errno;
  return 0;
}

void OsSetPermissions(OsHandle handle, unsigned permissions) {
  fchmod(static_cast<int>(handle), static_cast<mode_t>(permissions));
}

OsError OsReplace(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

OsError OsRemove(const char* path) { return unlink(path) == 0 ? 0 : errno; }

bool OsIsRefusal(OsError err) { return err == EPERM || err == EACCES; }

bool OsIsNameTaken(OsError err) { return err == EEXIST; }

OsError OsErrorNotFound() { return ENOENT; }

int OsDosError(OsError err) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the file-size limit: the write came up short
      return 101;
    case EROFS:
      return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 152;
    case ENOMEM:
      return 203;
    default:
      return 162;
  }
}

std::string OsExecutablePath() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

bool OsCommandTail(std::string*) { return false; }

unsigned long OsProcessId() { return static_cast<unsigned long>(getpid()); }

uint32_t OsRandomNumber() {
  uint32_t number;
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number))
    return number;
  timespec now;  // no random source yet (early boot): the clock, which a planter cannot time
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec << 20) ^
         static_cast<uint32_t>(getpid());
}

void OsExit(int code) { _exit(code); }

// Mapped with room to spare, then trimmed to an aligned block and marked for huge pages: a
// text of many lines then costs a few page faults instead of one per 4 KiB.
OsError OsSetCurrentDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0 ? 0 : errno;
}

OsError OsTakeStandardStreams(OsHandle* in, OsHandle* out) {
  int protocol_in = fcntl(0, F_DUPFD_CLOEXEC, 3);
  int protocol_out = fcntl(1, F_DUPFD_CLOEXEC, 3);
  int empty = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (protocol_in < 0 || protocol_out < 0 || empty < 0 || dup2(empty, 0) < 0 || dup2(2, 1) < 0)
    return errno;
  close(empty);
  *in = protocol_in;
  *out = protocol_out;
  return 0;
}

void* OsAllocateBlock(size_t size) {
  size_t span = 2 * size;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + size - 1) & ~(uintptr_t{size} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  uintptr_t end = aligned + size;
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, size, MADV_HUGEPAGE);  // a hint; without it, ordinary pages
#endif
  return block;
}

void OsFreeBlock(void* block, size_t size) { munmap(block, size); }

std::string OsCurrentDirectory() {
  std::vector<char> path(4096);
  while (!getcwd(path.data(), path.size())) {
    if (errno != ERANGE) return std::string();
    path.resize(path.size() * 2);
  }
  return std::string(path.data());
}

void OsHandleBreak(void (*on_break)(), void (*on_end)()) {
  common.osOnBreak = on_break;
  common.osOnEnd = on_end;
  // Signals wait while the handlers go in: one that comes meanwhile finds them all there.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  Install(SIGINT, OnBreakSignal);
  for (int signal_number = 1; signal_number <= LastSignal(); ++signal_number)
    if (EndsTheProcess(signal_number)) Install(signal_number, OnEndSignal);
  ::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, not a silent death
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void OsDiscardPendingKeys() {
  if (isatty(0) == 1) tcflush(0, TCIFLUSH);
}

bool OsIsConsole(OsHandle handle) { return isatty(static_cast<int>(handle)) == 1; }

// The locale decides, not what the handle is: a build log under a UTF-8 locale is read as
// UTF-8 as much as a terminal is.
OsConsoleText OsConsoleTextOf(OsHandle) {
  if (common.osLocaleUtf8 < 0) common.osLocaleUtf8 = LocaleIsUtf8() ? 1 : 0;
  return common.osLocaleUtf8 ? OsConsoleText::kUtf8 : OsConsoleText::kBytes;
}

OsError OsWriteConsoleUnits(OsHandle, const char16_t*, size_t) { return ENOTTY; }
