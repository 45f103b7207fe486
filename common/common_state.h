// The platform layer's process-wide state, named in one place: the command line, the
// console, standard input, the files being written and what the program's end must do.
#ifndef COMMON_COMMON_STATE_H_
#define COMMON_COMMON_STATE_H_

#include <csignal>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/message.h"
#include "common/listing_cache.h"
#include "common/os.h"

struct DosFile;

// Work that runs once before any end of the program; in_signal is true when it runs inside
// a signal handler, where only async-signal-safe calls may be made.
using EndWork = void (*)(bool in_signal);

// What an end of the program hands its exit code to instead of ending the process (a test
// harness that runs the program in-process); see SetEndHandler.
using EndHandler = void (*)(int code);

// A product being written to a new file, until it is renamed over its name. The new file's
// name is kept in fixed storage so that a signal handler can remove it.
struct UnfinishedProduct {
  static constexpr size_t kMaxPath = 4096;
  volatile sig_atomic_t active;  // the new file exists and has not yet been renamed
  char newFile[kMaxPath];
};

struct CommonState {
  // Command line: argument 0 (the program's path), the arguments and the options, whole.
  std::vector<std::string> arguments;
  std::vector<std::string> optionWords;  // the words that begin with "--", before a "--"
  // The options taken, in order: name and value ("depfile", "a.d"; a flag's value empty).
  std::vector<std::pair<std::string, std::string>> optionValues;
  bool messagesGnu;         // --messages=gnu
  const char* programName;  // "brismond", for messages that name no file

  // Messages: those standard error has been told (each distinct one once), and the list
  // of a caller that takes them as data instead.
  std::unordered_set<std::string> messagesSaid;
  std::vector<Message>* keptMessages;
  bool keepingStop;  // the run-time error stop is being kept there (see RunErrorStop)

  // Console: standard output.
  OsConsoleText consoleText;  // how it shows text: CP866 raw, or converted (UTF-8, UTF-16)
  bool consoleSilent;         // --messages=gnu: no DOS console lines
  std::string consolePending;

  // Standard input: one stream for the whole run, whoever reads it.
  unsigned char* stdinBuffer;
  size_t stdinBegin;
  size_t stdinEnd;
  bool stdinAtEof;

  // DOS names: what the run learned of directories' listings.
  ListingCache listings;

  // Every file opened for reading, in order, each once (for dependency files).
  std::vector<std::string> filesRead;
  std::unordered_set<std::string> filesReadSet;

  // Files open for writing, so that an end writes out what they hold; products not yet
  // renamed, so that an end removes their new files.
  static constexpr int kMaxWriters = 16;
  DosFile* volatile writers[kMaxWriters];
  UnfinishedProduct products[kMaxWriters];
  unsigned newFileCounter;
  bool filesEndWorkRegistered;
  // A product that waits, complete, for its dependency file: the name it is created under
  // (until then), and then its slot among products (-1 when none waits).
  std::string heldName;
  int heldSlot = -1;
  std::string heldPath;

  // The program's end.
  static constexpr int kMaxEndWork = 4;
  EndWork endWork[kMaxEndWork];
  volatile sig_atomic_t endWorkCount;
  volatile sig_atomic_t endWorkDone;  // how many of endWork have been started
  volatile sig_atomic_t breakPending;  // brismond: a break waits for the next check
  volatile sig_atomic_t endAtOnce;  // a break's or a signal's end: its writes never wait
  EndHandler endHandler;  // none in the programs: an end ends the process
  void (*breakCheckHook)();  // none in the programs: runs at each check for a break

  // Handles the layer has opened and not yet closed, so that a run ended in-process can be
  // cleaned up after (files abandoned by the end are closed by ResetCommonState).
  static constexpr int kMaxOpenHandles = 64;
  OsHandle openHandles[kMaxOpenHandles];
  int openHandleCount;
  // The buffers of the layer's files, so that those an ended run abandoned are freed too.
  static constexpr int kMaxFileBuffers = 64;
  unsigned char* fileBuffers[kMaxFileBuffers];
  int fileBufferCount;

  // The operating system's hooks into the end: what a break and a termination request run.
  void (*volatile osOnBreak)();
  void (*volatile osOnEnd)();
  // The program waits in a call that a break cuts short (an open, read or write given an
  // on_interrupt): a break then ends the program from its handler, as nothing else could.
  volatile sig_atomic_t osWaiting;
  unsigned long osMainThread;  // Windows: the thread whose blocked read a break cuts short
  // POSIX: whether the locale's codeset is UTF-8 (0 no, 1 yes, -1 not asked yet); asked once
  // per process, as the system keeps what a locale lookup takes for the process's life.
  int osLocaleUtf8 = -1;
};

extern CommonState common;

// Notes a handle the layer opened or closed (os_posix.cpp, os_win32.cpp). Past
// kMaxOpenHandles a handle is not noted.
void NoteHandleOpened(OsHandle handle);
void NoteHandleClosed(OsHandle handle);

// A call of the layer that a break cuts short waits between BeginWait and EndWait, with
// common.osWaiting set; a break noted before it (or just as the wait begins) is seen first,
// by on_interrupt. No on_interrupt: the call waits unmarked.
void BeginWait(void (*on_interrupt)());
void EndWait();

// A buffer of n bytes for a file of the layer, noted so that ResetCommonState frees it when
// an ended run abandoned its file (past kMaxFileBuffers it is not noted); nullptr when no
// memory is left.
unsigned char* AllocateFileBuffer(size_t n);
// Frees a buffer of AllocateFileBuffer; nullptr frees nothing.
void FreeFileBuffer(unsigned char* buffer);

// Sets the state back to what it is at the start, the command line excepted: every handle
// still open closed and every file buffer freed, standard input unread, no file being
// written, no end work, no break pending, no end handler. For a run of a program ended
// in-process (see SetEndHandler).
// REQUIRES: no DosFile of the finished run is used again.
void ResetCommonState();

#endif  // COMMON_COMMON_STATE_H_
