// The end of a program: the run-time error stop, the ends a program handles itself, the
// break (Ctrl-C) and the termination signals, and the work that runs before any of them.
#ifndef COMMON_PROGRAM_END_H_
#define COMMON_PROGRAM_END_H_

#include <cstdint>
#include <string_view>

#include "common/common_state.h"
#include "common/os.h"

// DOS error numbers that arise in this tool chain.
enum DosError : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskWriteError = 101,
  kWriteProtected = 150,
  kDriveNotReady = 152,
  kGeneralFailure = 162,
  kOutOfMemory = 203,
};

// A failing call site: the segment names the source file, the offset its line.
struct ErrorSite {
  uint16_t segment;
  uint16_t offset;
};

// Each source file that can stop the program gives itself a code for the segment.
#define RUN_ERROR_SITE(module_code) (ErrorSite{(module_code), static_cast<uint16_t>(__LINE__)})

// Registers work that runs once before any end (stop, handled end, break, ending signal),
// in the order registered; work that ends the program itself lets the rest still run.
// REQUIRES: never called from a signal handler.
void AtProgramEnd(EndWork work);

// Runs the end work, prints "Runtime error NNN at SSSS:OOOO." and CR LF on standard output
// and exits with code.
// With --messages=gnu the line on standard error names instead what failed: verb ("open",
// "write", "read standard input"; empty when none applies) and file (empty when none
// applies), and the DOS error number. A caller that keeps messages (KeepMessages) gets it
// as data instead. Takes no memory, but to keep it.
[[noreturn]] void RunErrorStop(int code, ErrorSite site, std::string_view verb = {},
                               std::string_view file = {});
// As RunErrorStop for the expander's line limit (error 203) reached by line of file (as
// opened): the single line for tools names that line.
[[noreturn]] void LineLimitStopAt(ErrorSite site, std::string_view file, uint32_t line);

// Runs the end work and exits with code; for the ends a program handles itself
// ("file not found:", limits).
[[noreturn]] void EndProgram(int code);

// How a program meets a break: ilbgen and dbgdat end at once, brismond at its next check.
enum class BreakMode { kEndsAtOnce, kNoticedLater };

// Starts the program's end handling. From here on running out of memory anywhere is the
// run-time error stop 203, and every signal whose default ends the process does the end
// work first (one that whoever started the run ignores stays ignored, a break and SIGTERM
// excepted). A break (Ctrl-C): with kEndsAtOnce the end work, then exit code 255 and no
// message; with kNoticedLater it is only noted, and CheckBreak ends the program (pending
// keystrokes discarded, the end work, "^C" and CR LF shown, exit 255), or the break itself
// when the program waits in an open, read or write. Any other ending signal, or a console
// window closed on Windows: the end work, then the system's own end. A closed pipe is a
// write error instead of a silent death. The writes of an end after a break or a signal
// never wait: what an output cannot take at once is dropped.
// REQUIRES: the first statement of main (a harness calls it before each run it makes).
void StartProgramEnd(BreakMode mode);
// Writes n bytes for the end work: all of them, or, in an end after a break or a signal,
// only what the output takes without waiting. Async-signal-safe.
OsError WriteForEnd(OsHandle handle, const void* data, size_t n);
// Ends the program as above when a break is pending; otherwise returns. A hook set in
// common.breakCheckHook runs first (a harness that breaks at a chosen check).
void CheckBreak();

// From now on every end but a signal's own (the stop, a handled end, brismond's break)
// does its end work and shows its message, then calls handler with the exit code instead
// of ending the process; nullptr restores the end of the process. A handler that returns
// ends the process after all. For running a program inside a test harness, which jumps
// back out of the run and then calls ResetCommonState.
void SetEndHandler(EndHandler handler);

#endif  // COMMON_PROGRAM_END_H_
