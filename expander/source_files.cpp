// The files of a run: a name is looked up among the files handed from memory first, by
// the DOS name rules (cut at its first NUL, "\" read as "/", too long is no file, case
// ignored when exactly one name matches so), then on the disk.
#include "expander/source_files.h"

namespace {

// The name as the DOS rules read it: up to its first NUL, with "/" for "\".
std::string DosName(std::string_view name) {
  std::string read(name.substr(0, name.find('\0')));
  for (char& c : read)
    if (c == '\\') c = '/';
  return read;
}

// The memory file name stands for: the one of that name, else the one file whose name
// matches it without regard to case; nullptr when none (or several) do.
const MemoryFile* MemoryFileFor(const SourceFiles* files, std::string_view name) {
  if (!files->memory) return nullptr;
  std::string wanted = DosName(name);
  if (wanted.empty() || wanted.size() > kDosNameMax) return nullptr;
  const MemoryFile* found = nullptr;
  int matches = 0;
  for (const MemoryFile& file : *files->memory) {
    std::string given = DosName(file.name);
    if (given == wanted) return &file;
    if (DosSameIgnoringCase(given, wanted) && ++matches == 1) found = &file;
  }
  return matches == 1 ? found : nullptr;
}

// A handle over bytes in memory: its whole text is in the buffer, and no handle is
// behind it to read from or close.
void OpenMemory(const MemoryFile& memory, DosFile* file) {
  *file = DosFile();
  file->buffer = reinterpret_cast<unsigned char*>(const_cast<char*>(memory.bytes.data()));
  file->end = memory.bytes.size();
  file->at_eof = true;
  file->path = memory.name;
}

}  // namespace

void Init(SourceFiles* files, const std::vector<MemoryFile>* memory) {
  files->read.clear();
  files->memory = memory;
}

namespace {

// Adds the file just opened to the table; *id is its index there. The indexes are 16-bit,
// kNoFile kept apart: past that a file read has no index.
void Record(SourceFiles* files, const DosFile& file, bool from_memory, FileRole role,
            LineOrigin includedAt, uint16_t* id) {
  if (files->read.size() >= LineOrigin::kNoFile) {
    *id = LineOrigin::kNoFile;
    return;
  }
  *id = static_cast<uint16_t>(files->read.size());
  files->read.push_back(SourceFile{file.path, file.standard, from_memory, role, includedAt});
}

}  // namespace

int TryOpenSource(SourceFiles* files, std::string_view name, FileRole role, LineOrigin includedAt,
                  DosFile* file, uint16_t* id) {
  const MemoryFile* memory = MemoryFileFor(files, name);
  if (memory) {
    OpenMemory(*memory, file);
  } else {
    int err = DosTryOpenRead(name, file);
    if (err) return err;
  }
  Record(files, *file, memory != nullptr, role, includedAt, id);
  return 0;
}

void OpenSource(SourceFiles* files, std::string_view name, FileRole role, DosFile* file,
                uint16_t* id) {
  const MemoryFile* memory = MemoryFileFor(files, name);
  if (memory) OpenMemory(*memory, file); else DosOpenRead(name, file);
  Record(files, *file, memory != nullptr, role, LineOrigin{}, id);
}

bool CanOpenSource(const SourceFiles* files, std::string_view name) {
  return MemoryFileFor(files, name) != nullptr || DosCanOpenRead(name);
}
