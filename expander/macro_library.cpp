// Macro library lookup: the definition of Object.Method in "Object.mac", beside the source
// first and beside the program only when that file cannot be opened.
//
// Each library is read once per run into its own storage: its lines as length and bytes,
// the first line of each name part in a hash table, the end lines in order. A lookup then
// gives exactly what a scan from the top would: the first line whose name part matches is
// the header (wherever it stands, inside an earlier body too), and its body runs to the
// first end line after it. Storage and index together cost little more than the file.
#include "expander/macro_library.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/dos_file.h"
#include "common/program_end.h"
#include "common/text_file.h"
#include "expander/line_list.h"

namespace {

constexpr uint32_t kChunkShift = 20;  // an offset is chunk << 20 | place in the chunk
constexpr uint32_t kPlaceMask = (1u << kChunkShift) - 1;
constexpr uint32_t kFirstChunkSize = 1u << 14;
constexpr uint32_t kLineRoom = 1 + Text::kMax;  // a length byte and the bytes
// Lines taken from the reader in one call.
constexpr size_t kLinesPerReading = 512;
static_assert((uint64_t{MacroLibrary::kMaxChunks} << kChunkShift) - 1 <= UINT32_MAX,
              "a place names every byte of every chunk");
// Where the stop says a library did not fit: the place brismond names for lack of memory.
constexpr ErrorSite kNoMemorySite{0x0101, 87};

const unsigned char* LineAt(const MacroLibrary& library, uint32_t offset) {
  return reinterpret_cast<const unsigned char*>(library.chunks[offset >> kChunkShift].get()) +
         (offset & kPlaceMask);
}

ByteView LineView(const MacroLibrary& library, uint32_t offset) {
  const unsigned char* line = LineAt(library, offset);
  return ByteView{reinterpret_cast<const char*>(line + 1), line[0]};
}

// The offset of the line after the one at offset; false after the last line.
bool NextLine(const MacroLibrary& library, uint32_t offset, uint32_t* next) {
  uint32_t chunk = offset >> kChunkShift;
  uint32_t place = (offset & kPlaceMask) + 1 + LineAt(library, offset)[0];
  if (place < library.chunkUsed[chunk]) {
    *next = chunk << kChunkShift | place;
    return true;
  }
  if (chunk + 1 >= library.chunks.size()) return false;
  *next = (chunk + 1) << kChunkShift;
  return true;
}

size_t NameLength(ByteView line) {
  const void* paren = std::memchr(line.bytes, '(', line.length);
  return paren ? static_cast<size_t>(static_cast<const char*>(paren) - line.bytes) : line.length;
}

uint32_t HashName(const char* bytes, size_t n) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  return hash;
}

// The slot of the name part: the one holding its first line, or the empty one where it
// belongs.
uint32_t& HeaderSlot(MacroLibrary* library, const char* name, size_t n) {
  uint32_t mask = static_cast<uint32_t>(library->headerSlots.size()) - 1;
  for (uint32_t at = HashName(name, n) & mask;; at = (at + 1) & mask) {
    uint32_t& slot = library->headerSlots[at];
    if (slot == 0) return slot;
    ByteView line = LineView(*library, slot - 1);
    if (NameLength(line) == n && std::memcmp(line.bytes, name, n) == 0) return slot;
  }
}

void GrowHeaderTable(MacroLibrary* library) {
  std::vector<uint32_t> old;
  old.swap(library->headerSlots);
  library->headerSlots.assign(old.empty() ? 64 : old.size() * 2, 0);
  for (uint32_t slot : old) {
    if (slot == 0) continue;
    ByteView line = LineView(*library, slot - 1);
    HeaderSlot(library, line.bytes, NameLength(line)) = slot;
  }
}

void IndexLine(MacroLibrary* library, uint32_t offset) {
  ByteView line = LineView(*library, offset);
  if (line.length == 1 && line.bytes[0] == '.') {
    library->endLines.push_back(offset);
    library->linesAfterLastEnd = 0;
  } else {
    ++library->linesAfterLastEnd;
  }
  if (library->lineCount % MacroLibrary::kLinesPerCheckpoint == 1)
    library->checkpoints.push_back(offset);
  // At most three quarters full: short probes, and the table stays small beside the lines.
  if ((library->headerCount + 1) * 4 > library->headerSlots.size() * 3) GrowHeaderTable(library);
  uint32_t& slot = HeaderSlot(library, line.bytes, NameLength(line));
  if (slot != 0) return;  // an earlier line has this name part: the first one wins
  slot = offset + 1;
  ++library->headerCount;
}

// The line number (from 1) of the line at offset: counted on from the checkpoint in front
// of it, a few lines at most.
uint32_t LineNumberOf(const MacroLibrary& library, uint32_t offset) {
  auto after = std::upper_bound(library.checkpoints.begin(), library.checkpoints.end(), offset);
  size_t k = static_cast<size_t>(after - library.checkpoints.begin()) - 1;
  uint32_t number = static_cast<uint32_t>(k * MacroLibrary::kLinesPerCheckpoint + 1);
  for (uint32_t at = library.checkpoints[k]; at != offset; NextLine(library, at, &at)) ++number;
  return number;
}

// Chunk k holds 16 KiB << k, at most 1 MiB: a small library takes little memory.
uint32_t ChunkSize(size_t k) {
  return k >= kChunkShift - 14 ? 1u << kChunkShift : kFirstChunkSize << k;
}

// Room for one more line, in a new chunk when the last one is full. A library whose lines
// need more chunks than a place can name is the out-of-memory stop.
char* LineRoom(MacroLibrary* library, uint32_t* offset) {
  size_t n = library->chunks.size();
  if (n == 0 || library->chunkUsed[n - 1] + kLineRoom > ChunkSize(n - 1)) {
    if (n >= library->chunkLimit || n >= MacroLibrary::kMaxChunks)
      RunErrorStop(kOutOfMemory, kNoMemorySite);
    library->chunks.emplace_back(new char[ChunkSize(n)]);
    library->chunkUsed.push_back(0);
    ++n;
  }
  *offset = static_cast<uint32_t>(n - 1) << kChunkShift | library->chunkUsed[n - 1];
  return library->chunks[n - 1].get() + library->chunkUsed[n - 1];
}

// Reads the file line by line as the scan would, once; open, read and close failures stop
// the run.
void LoadLibrary(SourceFiles* files, std::string_view path, MacroLibrary* library) {
  if (library->loaded) return;
  DosFile* file = &files->reading;
  OpenSource(files, path, FileRole::kLibrary, file, &library->file);
  TextReader text;
  TextStart(&text, file);
  TextLineView lines[kLinesPerReading];
  for (size_t n; (n = ReadTextLines(&text, lines, kLinesPerReading)) > 0;) {
    for (const TextLineView* line = lines; line != lines + n; ++line) {
      uint32_t offset = 0;
      char* room = LineRoom(library, &offset);
      room[0] = static_cast<char>(line->length);
      CopyBytes(room + 1, line->bytes, line->length);
      if (line->cut) library->cutLines.push_back(offset);
      library->chunkUsed.back() += static_cast<uint32_t>(1 + line->length);
      ++library->lineCount;
      IndexLine(library, offset);
    }
  }
  DosClose(file);
  library->loaded = true;
}

// The definition scan, answered from the library's index.
bool DefinitionIn(const MacroLibrary& library, std::string_view name, FoundDefinition* found) {
  found->body.clear();
  found->cutBody.clear();
  found->header = ByteView{"", 0};
  found->file = library.file;
  found->headerLine = 0;
  uint32_t header = 0;
  bool named = false;
  if (!library.headerSlots.empty()) {
    uint32_t slot = HeaderSlot(const_cast<MacroLibrary*>(&library), name.data(), name.size());
    named = slot != 0;
    header = slot - 1;
  }
  if (!named) return false;
  found->headerLine = LineNumberOf(library, header);
  found->header = LineView(library, header);
  auto end = std::upper_bound(library.endLines.begin(), library.endLines.end(), header);
  bool complete = end != library.endLines.end();  // else the file ends first
  // The scan appends every line after the header to the body list, up to the end line or
  // the end of the file: a 65536th is the line limit, complete definition or not. Without
  // an end line the header stands in the lines behind the last one; when they are few,
  // the limit cannot be reached and the lines need no walk.
  if (!complete && library.linesAfterLastEnd <= LineList::kMaxLines) return false;
  uint32_t offset = header;
  uint32_t lines = 0;
  while (NextLine(library, offset, &offset) && !(complete && offset == *end)) {
    if (++lines > LineList::kMaxLines) LineLimitStop();
    if (!complete) continue;
    if (!library.cutLines.empty() &&
        std::binary_search(library.cutLines.begin(), library.cutLines.end(), offset))
      found->cutBody.push_back(static_cast<uint32_t>(found->body.size()));
    found->body.push_back(LineView(library, offset));
  }
  return complete;
}

// Built whole: a path that passes a DOS name's length is absent, never another file.
std::string LibraryPath(std::string_view directory, std::string_view object) {
  std::string path(directory);
  path.append(object).append(".mac");
  return path;
}

// The table's entry for path, made when it has none; its key lives as long as the table.
std::pair<const std::string, MacroLibrary>& LibraryEntry(MacroLibraries* libraries,
                                                         std::string_view path) {
  auto it = libraries->byPath.find(path);
  if (it == libraries->byPath.end()) it = libraries->byPath.try_emplace(std::string(path)).first;
  return *it;
}

// The library that decides for object: the first of its paths that can be opened; none
// otherwise. Each path is probed once per run.
MacroLibrary* DecidingLibrary(MacroLibraries* libraries, SourceFiles* files,
                              std::string_view object, std::string* found_path = nullptr) {
  MacroLibrary* deciding = nullptr;
  const std::string* path = nullptr;  // its key in the table
  for (const std::string& place : LibraryPlaces(libraries, object)) {
    auto& [key, entry] = LibraryEntry(libraries, place);
    MacroLibrary* library = &entry;
    if (!library->probed) {
      library->exists = CanOpenSource(files, place);
      library->probed = true;
    }
    if (library->exists) {
      deciding = library;
      path = &key;
      break;
    }
  }
  if (!deciding) return nullptr;
  // Loaded once the list of places is gone: a load that ends the run leaves nothing behind.
  LoadLibrary(files, *path, deciding);
  if (found_path) *found_path = *path;
  return deciding;
}

}  // namespace

Text HeaderMethod(const Text& line) {
  return line.Sub(0, NameLength(ByteView{line.data(), static_cast<uint8_t>(line.size())}));
}

std::string DecidingLibraryPath(MacroLibraries* libraries, SourceFiles* files, std::string_view object) {
  std::string path;
  DecidingLibrary(libraries, files, object, &path);
  return path;
}

// The program's own path is a POSIX path, so "/" ends a directory as "\" does.
void Init(MacroLibraries* libraries, std::string_view source,
          const std::vector<std::string>& library_dirs, std::string_view program_path) {
  libraries->sourceDirectory = std::string(DosDirectoryPart(source));
  libraries->libraryDirectories.clear();
  for (const std::string& directory : library_dirs)
    libraries->libraryDirectories.push_back(DosNameInFolder(directory, ""));
  libraries->programDirectory = std::string(DosDirectoryPart(program_path));
  libraries->byPath.clear();
}

void Done(MacroLibraries* libraries) { libraries->byPath.clear(); }

MacroLibrary* LibraryAt(MacroLibraries* libraries, std::string_view path) {
  return &LibraryEntry(libraries, path).second;
}

bool LookUpDefinition(MacroLibraries* libraries, SourceFiles* files, std::string_view object,
                      std::string_view method, FoundDefinition* found) {
  MacroLibrary* library = DecidingLibrary(libraries, files, object);
  if (!library) return false;
  return DefinitionIn(*library, method, found);
}

std::vector<std::string> LibraryPlaces(const MacroLibraries* libraries, std::string_view object) {
  std::vector<std::string> places = {LibraryPath(libraries->sourceDirectory, object)};
  for (const std::string& directory : libraries->libraryDirectories)
    places.push_back(LibraryPath(directory, object));
  places.push_back(LibraryPath(libraries->programDirectory, object));
  return places;
}
