// The one door to the operating system's files: DOS names, buffered handles, products
// replaced whole, and every failure turned into the run-time error stop with its DOS number.
#ifndef COMMON_DOS_FILE_H_
#define COMMON_DOS_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/os.h"

// A buffered file handle. Standard input and output are handles too (empty name).
struct DosFile {
  OsHandle handle = kOsNoHandle;
  bool writing = false;
  bool standard = false;  // stdin or stdout: never closed by DosClose
  unsigned char* buffer = nullptr;
  size_t begin = 0;  // reading: next byte to hand out
  size_t end = 0;    // reading: bytes in buffer; writing: bytes pending
  bool at_eof = false;
  int slot = -1;           // writing: its place among the files being written
  bool replacing = false;  // a product written to a new file, renamed over path at the close
  bool held = false;       // replacing, but at DosReplaceHeld rather than at the close
  std::string path;  // the name as opened (DOS name resolved)
};

// The longest DOS name: a longer one (up to its first NUL) is a path that does not exist,
// never a shorter name of another file.
constexpr size_t kDosNameMax = 255;

// A byte with ASCII "a" to "z" folded to upper case, as DOS compares names; every other
// byte as it is.
unsigned char DosFoldCase(char c);
// True when the two names are the same but for the case of ASCII letters.
bool DosSameIgnoringCase(std::string_view a, std::string_view b);

// The directory part of a name: up to and including its last "/" or "\"; empty when it
// has none.
std::string_view DosDirectoryPart(std::string_view name);
// name inside the folder directory: a "/" between them unless directory ends with "/" or
// "\" (or is empty). Nothing is cut.
std::string DosNameInFolder(std::string_view directory, std::string_view name);
// True when name does not depend on the current directory: it begins with "/" or "\".
bool DosNameIsAbsolute(std::string_view name);

// The path a DOS name stands for: cut at its first NUL, "\" read as "/", and each part
// that does not exist as written replaced by the one entry of its directory that matches
// it without regard to ASCII case (when exactly one does).
std::string DosPath(std::string_view name);

// Opens name for reading only. Returns 0, or the DOS error number without stopping.
// A directory cannot be opened (error 5); a name longer than kDosNameMax is error 3.
// An empty name is standard input, one stream for the whole run: what one reading left
// unread is where the next one starts, and a reading that has ended leaves none.
int DosTryOpenRead(std::string_view name, DosFile* file);
// As DosTryOpenRead, but a failure is the run-time error stop.
void DosOpenRead(std::string_view name, DosFile* file);
// As DosOpenRead for a file the directory search found: directory (as typed, found as a
// DOS name) followed by name exactly as the listing gave it, so a "\" in it stays a byte
// of the name and the file opened is the one that matched. Opened whole, however long.
// REQUIRES: directory is empty or ends with "\" or "/" (DosMaskDirectory gives such).
void DosOpenFound(std::string_view directory, std::string_view name, DosFile* file);
// True when name can be opened for reading (the probe closes it again).
bool DosCanOpenRead(std::string_view name);

// Creates name for writing; a failure is the run-time error stop, at the create as on DOS
// (a directory 5, a missing directory 3, an existing file that cannot be written 5, one
// whose kind cannot be learned its number). An empty name is standard output. A product is
// written to a new file beside it that DosClose renames over the name; every end before
// that removes the new file and leaves the old product as it was. Written in place
// instead: a name that is or leads to a device or FIFO, and an existing file in a
// directory that refuses new files, or (at the close) in a sticky one that refuses the
// rename. Writing in place never follows a link to a regular file: such a link that
// cannot be replaced is access denied (5), the link and its target left as they were.
void DosCreate(std::string_view name, DosFile* file);
// The product that DosCreate will make under exactly this name waits, complete, at its
// close until DosReplaceHeld: so a file that describes it (a dependency file) can be put
// in place first, and a run that ends before leaves the old product.
void DosHoldProduct(std::string_view name);
// Puts the held product in place, if one was written; a failure is the run-time error stop.
void DosReplaceHeld();
// True when a bare file name is one of the new files that DosCreate makes
// (".quenor-PID-N.new"): a product of some run, not yet complete.
bool DosIsNewProductFile(std::string_view name);

// Reads up to n bytes; returns how many were read, 0 only at the end of the file.
size_t DosRead(DosFile* file, void* buffer, size_t n);
// Refills the read buffer; false at the end of the file. REQUIRES: the buffer is used up.
bool DosRefill(DosFile* file);
// Refills the read buffer when it is used up; false at the end of the file. The text
// reader asks this a few times per line, so the common answer costs no call.
inline bool DosFill(DosFile* file) { return file->begin < file->end || DosRefill(file); }
// Writes n bytes, buffered; 64 KiB or more given at once go straight out when no bytes are
// held. A failure is the run-time error stop (101 for a short write).
void DosWrite(DosFile* file, const void* data, size_t n);
// Writes out pending bytes and closes the handle; a product then replaces its name (a
// pending break ends the program first, keeping the old product). A failure is the stop.
void DosClose(DosFile* file);

// Every file opened for reading so far, as the path actually opened (DOS names
// resolved), in the order first opened, each once; standard input is not among them.
const std::vector<std::string>& DosFilesRead();

// Maps the system's error (errno, GetLastError on Windows) to the DOS error number; path
// helps tell 2 (file) from 3 (directory).
int DosErrorFromErrno(OsError err, const char* path);

#endif  // COMMON_DOS_FILE_H_
