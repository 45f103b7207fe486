// The operating system behind one narrow set of plain functions, so that the rest of the
// platform layer is the same everywhere: os_posix.cpp or os_win32.cpp implements them.
#ifndef COMMON_OS_H_
#define COMMON_OS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A descriptor (POSIX) or a HANDLE (Windows). Files the layer opens never take the
// standard ones, so console text never lands in a file.
using OsHandle = intptr_t;
constexpr OsHandle kOsNoHandle = -1;  // none: not open, or closed

// The system's own error values (errno, or GetLastError on Windows); 0 is no error.
// OsDosError turns one into the DOS error number.
using OsError = int;

OsHandle OsStandardInput();
OsHandle OsStandardOutput();
OsHandle OsStandardError();

// --- Names -----------------------------------------------------------------------------
// Paths are bytes with "/" between parts (on Windows "\" as well); on Windows the bytes are
// read as UTF-8, or as CP866 when they are not valid UTF-8.

enum class OsKind { kNone, kRegular, kDirectory, kOther };

// What path leads to, links followed: kNone when nothing can be reached there.
OsKind OsKindOf(const std::string& path);
// What an entry is: whether it exists (a link to nothing too), whether it is a link, and
// what it leads to with its permission bits (0 where the system has none), links followed.
struct OsEntry {
  bool exists = false;
  bool link = false;
  OsKind kind = OsKind::kNone;  // kNone for a link that leads nowhere
  unsigned permissions = 0;
};
// Learns what path is; 0 also when nothing is there, else the system's error: what the
// entry is or leads to cannot be learned (an input/output error, say).
OsError OsLookUp(const std::string& path, OsEntry* entry);
// True when the entry itself exists (a link to nothing too).
bool OsEntryExists(const std::string& path);
// True when the two paths (each as DosPath gives it) name the same entry as the system
// compares names: byte for byte on POSIX, without regard to case on Windows.
bool OsSameName(const std::string& a, const std::string& b);
// The current directory's path, "/" between its parts; empty when it cannot be learned.
std::string OsCurrentDirectory();
// Every name in directory dir but "." and "..", in the system's order; false when dir cannot
// be listed (or a listing breaks off), with the system's error in *err when given. On
// Windows the long names only (never 8.3 ones), hidden and system included.
bool OsListDirectory(const std::string& dir, std::vector<std::string>* names,
                     OsError* err = nullptr);

// --- Files -----------------------------------------------------------------------------

enum class OsOpenMode {
  kRead,            // read only; a directory is refused (an access-denied error)
  kWrite,           // write an existing file, left as it is (a probe)
  kCreateTruncate,  // write, created or emptied
  kCreateNew,       // write a file that must not exist yet
  // Write an existing entry where it is: a regular file (emptied) that is no link, or a
  // device or FIFO, links followed. A link to a regular file is refused (access denied),
  // and so is a link or a FIFO in a sticky directory that neither the caller nor the
  // directory's owner made: planted in a shared directory, it never chooses (or reads)
  // what is written.
  kWriteInPlace,
};

// Opens path; a blocking open that a signal interrupts is retried after on_interrupt (when
// given) has had its say. A created file gets 0666 less the umask on POSIX.
// A call given on_interrupt is one a break cuts short: on_interrupt runs before it waits,
// and while it waits common.osWaiting is set (a break then ends the program at once).
OsError OsOpen(const std::string& path, OsOpenMode mode, OsHandle* handle,
               void (*on_interrupt)() = nullptr);
// Reads up to n bytes into buffer; *got is 0 only at the end. Retried as OsOpen is.
OsError OsRead(OsHandle handle, void* buffer, size_t n, size_t* got,
               void (*on_interrupt)() = nullptr);
// Writes all n bytes. A write that a signal interrupts is retried, after on_interrupt (when
// given) has had its say; a write that makes no progress is a full disk.
// Async-signal-safe without on_interrupt.
OsError OsWriteAll(OsHandle handle, const void* data, size_t n, void (*on_interrupt)() = nullptr);
// Writes what the handle takes without waiting, in pieces; an error when the rest would
// wait (dropped) or a write fails. For an end that must come at once. Async-signal-safe.
OsError OsWriteNoWait(OsHandle handle, const void* data, size_t n);
// Closes the handle; an interrupted close counts as done.
OsError OsClose(OsHandle handle);

// Permission bits (as OsLookUp gives them) given to an open file (nothing where the system
// has none).
void OsSetPermissions(OsHandle handle, unsigned permissions);

// Renames from over to, replacing what to named (a link itself, never its target).
OsError OsReplace(const std::string& from, const std::string& to);
// Removes the file: 0 or the system's error; async-signal-safe.
OsError OsRemove(const char* path);
// True when err is the system refusing the caller (permission, not a missing thing).
bool OsIsRefusal(OsError err);
// True when err says a file of that name exists already (kCreateNew).
bool OsIsNameTaken(OsError err);
// The error of a file that does not exist.
OsError OsErrorNotFound();
// The DOS error number of err; a missing file is 2 whatever its path (the caller tells 3).
int OsDosError(OsError err);

// --- The process -----------------------------------------------------------------------

// The running executable's absolute path; empty when the system does not tell.
std::string OsExecutablePath();
// The command tail as typed, after the program's own name, where the system keeps one
// (Windows); false where only the words of argv are known (POSIX).
bool OsCommandTail(std::string* tail);
unsigned long OsProcessId();
// A number that another process cannot foresee (the system's random source).
uint32_t OsRandomNumber();
// Ends the process at once with code; nothing of the C or C++ run time runs.
[[noreturn]] void OsExit(int code);
// A new zero-filled block of size bytes aligned to size (a power of two); nullptr when the
// system has no memory left.
void* OsAllocateBlock(size_t size);
// Gives a block of OsAllocateBlock(size) back to the system.
void OsFreeBlock(void* block, size_t size);
// Makes path the current directory; 0 or the system's error.
OsError OsSetCurrentDirectory(const std::string& path);
// For a program that speaks a protocol on its standard input and output: *in and *out
// become handles of their own on them, and the standard ones are left reading nothing (an
// empty stream) and writing to standard error, so that no other reader or writer of the
// standard streams touches the protocol's bytes. REQUIRES: called once, at the start.
OsError OsTakeStandardStreams(OsHandle* in, OsHandle* out);

// --- Break and termination -------------------------------------------------------------

// on_break runs at a break (Ctrl-C, Ctrl-Break); on_end before the process ends by any
// other signal whose default ends it (SIGTERM, SIGHUP, SIGABRT, SIGSEGV, the real-time
// ones, ...; a closed console window), which then ends it as it would have. One that
// whoever started the run ignores stays ignored, but for SIGINT and SIGTERM. Both run as a
// signal handler (POSIX) or on the system's handler thread
// (Windows), so they may make only async-signal-safe calls. A closed pipe becomes a write
// error instead of a silent death. REQUIRES: never called from a handler.
void OsHandleBreak(void (*on_break)(), void (*on_end)());
// Pending keystrokes of a console on standard input are discarded.
void OsDiscardPendingKeys();

// --- Console ---------------------------------------------------------------------------

// True when handle is a terminal (POSIX) or a console window (Windows).
bool OsIsConsole(OsHandle handle);
// How console text written to handle is shown: the bytes as they are, UTF-8 (POSIX, when
// the codeset of the locale in force is UTF-8, wherever handle leads: terminal, file or
// pipe), or UTF-16 through the console's Unicode output (a Windows console window).
enum class OsConsoleText { kBytes, kUtf8, kUtf16 };
OsConsoleText OsConsoleTextOf(OsHandle handle);
// Writes n UTF-16 units to a console that takes them. REQUIRES: OsConsoleTextOf is kUtf16.
OsError OsWriteConsoleUnits(OsHandle handle, const char16_t* units, size_t n);

#endif  // COMMON_OS_H_
