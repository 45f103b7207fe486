// Completion in a source: after "Object." the definitions of the library the lookup finds
// for Object; before the dot the objects whose libraries the lookup reaches.
#include "lsp/completion.h"

#include <algorithm>
#include <set>

#include "common/os.h"
#include "expander/macro_library.h"
#include "lsp/library_definitions.h"
#include "lsp/line_call.h"
#include "lsp/paths.h"
#include "lsp/run_messages.h"

namespace {

constexpr int kFunctionItem = 3;
constexpr int kModuleItem = 9;

Json MethodItems(SourceAnalysis* analysis, DocumentStore* documents, const Text& object) {
  Json items = Json::array();
  ExpanderState* run = analysis->run.get();
  std::string path = DecidingLibraryPath(&run->libraries, &run->files, object.view());
  if (path.empty()) return items;
  std::unique_ptr<FileText> library = ReadFileText(documents, AbsolutePath(analysis->folder, path));
  if (!library) return items;
  std::vector<LibraryDefinition> definitions;
  ListLibraryDefinitions(*library, &definitions);
  uint32_t open_until = 0;  // the end line of the definition whose body is being passed
  for (const LibraryDefinition& definition : definitions) {
    // A header the lookup finds inside another definition's body (a label line, mostly) is
    // a body line to whoever reads the library: it is not offered.
    if (definition.headerLine < open_until) continue;
    open_until = definition.endLine;
    items.push_back(Json{{"label", Utf8FromCp866(definition.method.view())},
                         {"kind", kFunctionItem},
                         {"detail", Utf8FromCp866(definition.header.view())},
                         {"documentation", EditorPathText(library->path) + ", line " +
                                               std::to_string(definition.headerLine)}});
  }
  return items;
}

// The objects of the libraries in the places the lookup looks, the first place first.
Json ObjectItems(SourceAnalysis* analysis, DocumentStore* documents) {
  Json items = Json::array();
  ExpanderState* run = analysis->run.get();
  std::set<std::string> named;  // by name without regard to ASCII case, as DOS names are
  auto fold = [](std::string name) {
    for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
  };
  for (const std::string& place : LibraryPlaces(&run->libraries, "x")) {
    std::string folder = AbsolutePath(analysis->folder, FolderOf(AbsolutePath(analysis->folder, place)));
    std::vector<std::string> names;
    OsListDirectory(folder, &names);
    for (const auto& [uri, document] : documents->byUri)
      if (document.library && FolderOf(NormalPath(document.path)) == folder) names.push_back(std::string(LastPart(document.path)));
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (!IsLibraryName(name) || name.size() == 4) continue;
      std::string object = name.substr(0, name.size() - 4);
      if (!named.insert(fold(object)).second) continue;
      items.push_back(Json{{"label", Utf8FromCp866(object)},
                           {"kind", kModuleItem},
                           {"detail", EditorPathText(folder + "/" + name)}});
    }
  }
  return items;
}

}  // namespace

Json CompletionAt(SourceAnalysis* analysis, DocumentStore* documents, TextPosition position) {
  Json none = Json::array();
  if (!analysis->run) return none;
  const FileText* text = TextOfFile(analysis, documents, FileNumber(*analysis, analysis->path));
  if (!text) return none;
  size_t offset = OffsetAt(text->bytes, text->editorLines, position);
  auto after = std::upper_bound(text->lines.begin(), text->lines.end(), offset,
                                [](size_t at, const TextLine& line) { return at < line.offset; });
  if (after == text->lines.begin()) return ObjectItems(analysis, documents);
  const TextLine& line = *(after - 1);
  Text typed = line.text.Sub(0, offset - line.offset);
  // What is typed so far, read as the call it begins: a method still being written after
  // "Object." (no argument list yet) asks for the library's definitions.
  LineCall call;
  if (CallInLine(typed, &call) && call.end == typed.size() && call.text.Find('(') == Text::npos)
    return MethodItems(analysis, documents, call.object);
  return ObjectItems(analysis, documents);
}
