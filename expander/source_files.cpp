// The files of a run: a name is looked up among the files handed from memory first, by
// the DOS name rules (cut at its first NUL, "\" read as "/", too long is no file, case
// ignored when exactly one name matches so), then on the disk.
#include "expander/source_files.h"

#include "common/os.h"

namespace {

// The name as the DOS rules read it, whole: up to its first NUL, "/" for "\", relative to
// directory (the current one) unless it is absolute, its "." parts gone and each ".." part
// taking the part before it away. Two names of one file come out the same but for case.
std::string FullName(std::string_view name, const std::string& directory) {
  name = name.substr(0, name.find('\0'));
  std::string read(name);
  for (char& c : read)
    if (c == '\\') c = '/';
  bool absolute = !read.empty() && (read[0] == '/' || (read.size() > 1 && read[1] == ':'));
  if (!absolute) read = directory + "/" + read;
  std::vector<std::string_view> parts;
  std::string_view rest(read);
  size_t root = rest[0] == '/' ? 1 : rest.find('/') + 1;  // "/" or a drive "X:/"
  for (size_t at = root; at <= rest.size();) {
    size_t slash = rest.find('/', at);
    if (slash == std::string_view::npos) slash = rest.size();
    std::string_view part = rest.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string full(rest.substr(0, root));
  for (size_t k = 0; k < parts.size(); ++k) full.append(k ? "/" : "").append(parts[k]);
  return full;
}

// The memory file name stands for: the one of that name, else the one file whose name
// matches it without regard to case; nullptr when none (or several) do.
const MemoryFile* MemoryFileFor(const SourceFiles* files, std::string_view name) {
  if (!files->memory || files->memory->empty()) return nullptr;
  name = name.substr(0, name.find('\0'));
  if (name.empty() || name.size() > kDosNameMax) return nullptr;
  std::string directory = OsCurrentDirectory();
  std::string wanted = FullName(name, directory);
  const MemoryFile* found = nullptr;
  int matches = 0;
  for (const MemoryFile& file : *files->memory) {
    std::string given = FullName(file.name, directory);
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
  files->byName.clear();
  files->memory = memory;
  files->reading = DosFile();
}

void Done(SourceFiles* files) { Init(files, nullptr); }

namespace {

// Adds the file just opened to the table unless it is there; *id is its index there. The
// indexes are 16-bit, kNoFile kept apart: past that a file read has no index.
void Record(SourceFiles* files, const DosFile& file, bool from_memory, FileRole role,
            LineOrigin includedAt, uint16_t* id) {
  std::string key = (from_memory ? "m" : "d") + file.path;  // a memory file is not the disk's
  if (!file.standard) {
    auto known = files->byName.find(key);
    if (known != files->byName.end()) {
      *id = known->second;
      return;
    }
  }
  if (files->read.size() >= LineOrigin::kNoFile) {
    *id = LineOrigin::kNoFile;
    return;
  }
  *id = static_cast<uint16_t>(files->read.size());
  files->read.push_back(SourceFile{file.path, file.standard, from_memory, role, includedAt});
  if (!file.standard) files->byName.emplace(std::move(key), *id);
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
