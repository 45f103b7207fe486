// Macro library lookup: the definition of Object.Method in "Object.mac", beside the source
// first and beside the program only when that file cannot be opened.
//
// Each library is read once per run and kept with an index of its headers, so a macro used
// on many lines costs one hash lookup, not a scan of its file; a library that cannot be
// opened is probed once. The index gives exactly what a scan from the top would: the first
// line whose name part matches is the header (wherever it stands, inside an earlier body
// too), and its body runs to the first end line after it.
#include "expander/macro_library.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "common/command_line.h"
#include "common/dos_file.h"
#include "common/text_file.h"
#include "expander/expander_state.h"

namespace {

constexpr uint32_t kNoLine = 0xFFFFFFFFu;

// Where the scan for one name part ends: its first header line and the end line after it.
struct Definition {
  uint32_t header;
  uint32_t end;  // kNoLine when the file ends first: the definition is not complete
};

struct Library {
  bool probed = false;  // FindMacro has asked whether the file can be opened
  bool exists = false;
  bool loaded = false;
  std::string bytes;            // every line's bytes, one after another
  std::vector<uint32_t> start;  // where line i begins in bytes; one more entry at the end
  std::unordered_map<std::string, Definition> definitions;  // by name part, first wins

  uint32_t Count() const { return static_cast<uint32_t>(start.size()) - 1; }
  Text Line(uint32_t i) const { return Text(bytes.data() + start[i], start[i + 1] - start[i]); }
};

std::unordered_map<std::string, Library> libraries;  // by path as built

bool IsEndLine(const Text& line) { return line.size() == 1 && line[0] == '.'; }

void IndexDefinitions(Library* library) {
  uint32_t count = library->Count();
  // The first end line after each line, found from the back so indexing stays linear.
  std::vector<uint32_t> end_after(count, kNoLine);
  uint32_t next_end = kNoLine;
  for (uint32_t i = count; i > 0; --i) {
    end_after[i - 1] = next_end;
    if (IsEndLine(library->Line(i - 1))) next_end = i - 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    std::string name(HeaderName(library->Line(i)).view());
    library->definitions.try_emplace(name, Definition{i, end_after[i]});
  }
}

// Reads the file line by line as the scan would, once; open, read and close failures stop
// the run.
void LoadLibrary(std::string_view path, Library* library) {
  if (library->loaded) return;
  DosFile file;
  DosOpenRead(path, &file);
  library->start.assign(1, 0);
  while (!TextEnded(&file)) {
    Text line = ReadTextLine(&file);
    library->bytes.append(line.data(), line.size());
    library->start.push_back(static_cast<uint32_t>(library->bytes.size()));
  }
  DosClose(&file);
  IndexDefinitions(library);
  library->loaded = true;
}

Library* LoadedLibrary(std::string_view path) {
  Library* library = &libraries[std::string(path)];
  LoadLibrary(path, library);
  return library;
}

// The definition scan, answered from the library's index.
bool ReadDefinitionFrom(const Library* library, const Text& name, LineList* body) {
  auto it = library->definitions.find(std::string(name.view()));
  if (it == library->definitions.end()) {
    // The scan read the whole file, leaving its last line in the name field.
    if (library->Count() > 0) body->name = library->Line(library->Count() - 1);
    return false;
  }
  const Definition& definition = it->second;
  body->name = library->Line(definition.header);
  if (definition.end == kNoLine) return false;  // its lines are discarded with the body
  for (uint32_t i = definition.header + 1; i < definition.end; ++i) Add(body, library->Line(i));
  return true;
}

// The library decides alone when it can be opened; then true when it defines methodName.
bool LookUpIn(const std::string& path, bool* decided) {
  Library* library = &libraries[path];
  if (!library->probed) {
    library->exists = FileExists(path);
    library->probed = true;
  }
  *decided = library->exists;
  if (!library->exists) return false;
  Init(&state.macroBody);
  LoadLibrary(path, library);
  if (ReadDefinitionFrom(library, state.methodName, &state.macroBody)) return true;
  Done(&state.macroBody);
  return false;
}

// Built whole: a path that passes a DOS name's length is absent, never another file.
std::string LibraryPath(uint16_t argument) {
  std::string path = ArgumentDirectory(argument);
  path.append(state.objectName.view()).append(".mac");
  return path;
}

}  // namespace

bool FindMacro() {
  bool decided = false;
  bool found = LookUpIn(LibraryPath(1), &decided);
  if (decided) return found;
  found = LookUpIn(LibraryPath(0), &decided);
  return found;
}

bool FileExists(std::string_view path) { return DosCanOpenRead(path); }

// The program's own path is a POSIX path, so "/" ends a directory as "\" does.
std::string ArgumentDirectory(uint16_t n) {
  std::string_view argument = Arg(n);
  size_t cut = argument.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? std::string_view() : argument.substr(0, cut + 1));
}

Text HeaderName(const Text& line) {
  size_t paren = line.Find('(');
  return paren == Text::npos ? line : line.Sub(0, paren);
}

bool ReadMacroDefinition(std::string_view path, const Text& name, LineList* body) {
  return ReadDefinitionFrom(LoadedLibrary(path), name, body);
}

void ForgetMacroLibraries() { libraries.clear(); }
