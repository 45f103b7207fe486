// The one door to the operating system's files: DOS names, buffered handles, DOS errors.
// Nothing above common/ opens, reads or writes a file except through these functions.
#ifndef COMMON_DOS_FILE_H_
#define COMMON_DOS_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A buffered file handle. Standard input and output are handles too (empty name).
struct DosFile {
  int fd = -1;
  bool writing = false;
  bool standard = false;  // stdin or stdout: never closed by DosClose
  unsigned char* buffer = nullptr;
  size_t begin = 0;  // reading: next byte to hand out
  size_t end = 0;    // reading: bytes in buffer; writing: bytes pending
  bool at_eof = false;
  // Text reading: where the first Ctrl-Z at or after begin stands in the buffer (end when
  // none); kNotScanned after each refill.
  static constexpr size_t kNotScanned = static_cast<size_t>(-1);
  size_t ctrl_z = kNotScanned;
};

// The path a DOS name stands for: cut at its first NUL, "\" read as "/", and each part
// that does not exist as written replaced by the one entry of its directory that matches
// it without regard to ASCII case (when exactly one does).
std::string DosPath(std::string_view name);

// Opens name for reading only. Returns 0, or the DOS error number without stopping.
// A directory cannot be opened (error 5). An empty name is standard input.
int DosTryOpenRead(std::string_view name, DosFile* file);
// As DosTryOpenRead, but a failure is the run-time error stop.
void DosOpenRead(std::string_view name, DosFile* file);
// Creates or truncates name for writing; a failure is the run-time error stop.
// An empty name is standard output.
void DosCreate(std::string_view name, DosFile* file);

// Reads up to n bytes; returns how many were read, 0 only at the end of the file.
size_t DosRead(DosFile* file, void* buffer, size_t n);
// Writes n bytes (buffered); a failure is the run-time error stop (101 for a short write).
void DosWrite(DosFile* file, const void* data, size_t n);
// Writes out pending bytes and closes the handle; a failure is the run-time error stop.
void DosClose(DosFile* file);

// True when name can be opened for reading (the probe closes it again).
bool DosCanOpenRead(std::string_view name);

// Every file opened for reading so far, as the path actually opened (DOS names
// resolved), in the order first opened, each once; standard input is not among them.
const std::vector<std::string>& DosFilesRead();

// Refills the read buffer when it is used up; false at the end of the file.
bool DosFill(DosFile* file);
// Writes out the pending bytes of every file open for writing, ignoring failures.
// Safe in a signal handler; used by the run-time error stop and the break.
void DosWriteOutPending();

#endif  // COMMON_DOS_FILE_H_
