// The platform layer's process-wide state, named in one place: the command line, the
// console, standard input, the files being written and what the program's end must do.
#ifndef COMMON_COMMON_STATE_H_
#define COMMON_COMMON_STATE_H_

#include <csignal>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/os.h"

struct DosFile;

// Work that runs once before any end of the program; in_signal is true when it runs inside
// a signal handler, where only async-signal-safe calls may be made.
using EndWork = void (*)(bool in_signal);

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
  std::vector<std::string> optionWords;  // the words that begin with "--"
  std::string depfileName;               // the FILE of the last --depfile=FILE

  // Console: standard output.
  bool consoleOnTerminal;  // standard output is a terminal
  OsConsoleText consoleText;  // how it shows text: CP866 raw, or converted for a console
  std::string consolePending;

  // Standard input: one stream for the whole run, whoever reads it.
  unsigned char* stdinBuffer;
  size_t stdinBegin;
  size_t stdinEnd;
  bool stdinAtEof;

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

  // The program's end.
  static constexpr int kMaxEndWork = 4;
  EndWork endWork[kMaxEndWork];
  int endWorkCount;
  volatile sig_atomic_t endWorkDone;  // how many of endWork have been started
  volatile sig_atomic_t breakPending;  // brismond: a break waits for the next check

  // The operating system's hooks into the end: what a break and a termination request run.
  void (*volatile osOnBreak)();
  void (*volatile osOnEnd)();
  unsigned long osMainThread;  // Windows: the thread whose blocked read a break cuts short
};

extern CommonState common;

#endif  // COMMON_COMMON_STATE_H_
