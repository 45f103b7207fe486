// The run-time error stop: every failed file or console operation ends the program here.
// Pending output is written first, then "Runtime error NNN at SSSS:OOOO." on standard output.
#ifndef COMMON_RUN_ERROR_H_
#define COMMON_RUN_ERROR_H_

#include <cstdint>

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

// Writes out pending console and file output, prints the stop line and exits with code.
[[noreturn]] void RunErrorStop(int code, ErrorSite site);

// Ends the program with exit code after writing out pending console and file output;
// for the conditions a program handles itself ("file not found:", limits).
[[noreturn]] void EndProgram(int code);

// Registers a flush routine run by the stop before it prints (console, open files).
// At most a few are needed; REQUIRES: called at start-up, never from a signal handler.
void RunErrorAtStop(void (*flush)());

// Maps errno to the DOS error number; path helps tell 2 (file) from 3 (directory).
int DosErrorFromErrno(int err, const char* path);

#endif  // COMMON_RUN_ERROR_H_
