// The files a run reads: opened from the bytes a caller handed over (an editor's unsaved
// buffers) or from the disk, by the same DOS name rules, and kept in the run's table in
// the order first read, so that every line can name its file.
#ifndef EXPANDER_SOURCE_FILES_H_
#define EXPANDER_SOURCE_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/dos_file.h"
#include "expander/origins.h"

// A file handed from memory in place of the disk: its DOS name and its bytes exactly.
struct MemoryFile {
  std::string name;
  std::string bytes;
};

enum class FileRole : uint8_t { kSource, kInclude, kLibrary };

struct SourceFile {
  std::string name;  // as opened: the path the name resolved to; empty for standard input
  bool standardInput;
  bool fromMemory;
  FileRole role;
  LineOrigin includedAt;  // kInclude: the include line that read it
};

// The table of a run's files: each file once, in the order first read (a file read again,
// as an include of itself is, keeps its first entry); each reading of standard input is an
// entry of its own. memory: the files handed from memory (nullptr: none), which the table
// reads instead of the disk; they must outlive the table.
struct SourceFiles {
  std::vector<SourceFile> read;
  std::unordered_map<std::string, uint16_t> byName;  // the index of each file's entry
  const std::vector<MemoryFile>* memory;
  // The file being read, one at a time: held here rather than in the reader's frame, so
  // that a run ended in the middle of a reading (a hosted one) leaves none of it behind.
  DosFile reading;
};

void Init(SourceFiles* files, const std::vector<MemoryFile>* memory);
// Empties the table; the memory files are no longer read.
void Done(SourceFiles* files);
// Opens name for reading and adds it to the table as role (unless it is there); *id is its
// index there. A
// memory file of that name is read from its bytes; else the disk (DosTryOpenRead: an empty
// name is standard input). Returns 0, or the DOS error number (nothing added).
// REQUIRES: the file is read by the caller at once, and closed with DosClose.
int TryOpenSource(SourceFiles* files, std::string_view name, FileRole role, LineOrigin includedAt,
                  DosFile* file, uint16_t* id);
// As TryOpenSource, but a failure is the run-time error stop.
void OpenSource(SourceFiles* files, std::string_view name, FileRole role, DosFile* file,
                uint16_t* id);
// True when name can be opened for reading (nothing is added to the table).
bool CanOpenSource(const SourceFiles* files, std::string_view name);

#endif  // EXPANDER_SOURCE_FILES_H_
