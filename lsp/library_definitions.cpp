// The definitions a macro library offers, as its lookup finds them: for each method name a
// call can give, the first header line of that name with the end line that closes it.
#include "lsp/library_definitions.h"

#include <unordered_set>

#include "expander/macro_library.h"
#include "lsp/line_call.h"
#include "lsp/paths.h"

namespace {

// True when a call can name method: the call "Object.method" is recognised with that method.
bool CallCanName(const Text& method) {
  if (method.empty()) return false;
  Text line("O.");
  line.Append(method);
  LineCall call;
  return line.size() == method.size() + 2 && CallInLine(line, &call) && call.method == method &&
         call.text == line;
}

}  // namespace

void ListLibraryDefinitions(const FileText& library, std::vector<LibraryDefinition>* definitions) {
  definitions->clear();
  // The library's own lookup, over its text alone: a run's tables with the text as the one
  // file there is, beside a "source" in its folder.
  std::vector<MemoryFile> memory = {MemoryFile{library.path, library.bytes}};
  SourceFiles files;
  Init(&files, &memory);
  MacroLibraries libraries;
  Init(&libraries, library.path, {}, "");
  std::string_view file_name = LastPart(library.path);
  Text object(file_name.substr(0, file_name.size() >= 4 ? file_name.size() - 4 : 0));
  // A definition longer than a list holds is the line limit when looked up: such a library
  // is not looked into.
  if (library.lines.size() > 65535) return;
  // Each line is asked once per name: the lookup says which line is that name's header
  // (the first whose name part it is) and where its definition ends.
  std::unordered_set<std::string> asked;
  for (size_t i = 0; i < library.lines.size(); ++i) {
    const Text& line = library.lines[i].text;
    Text method = HeaderMethod(line);
    if (!asked.insert(method.str()).second || !CallCanName(method)) continue;
    FoundDefinition found;
    if (!LookUpDefinition(&libraries, &files, object.view(), method.view(), &found)) continue;
    if (found.headerLine != i + 1) continue;
    uint32_t end = found.headerLine + 1 + static_cast<uint32_t>(found.body.size());
    definitions->push_back(LibraryDefinition{method, line, found.headerLine, end});
  }
  Done(&libraries);
}

Json LibrarySymbols(const Document& document) {
  FileText text;
  text.path = document.path.empty() ? std::string("library.mac") : document.path;
  text.bytes = document.bytes;
  ReadTextLines(text.bytes, &text.lines);
  text.editorLines = document.lines;
  std::vector<LibraryDefinition> definitions;
  ListLibraryDefinitions(text, &definitions);
  // A header inside an earlier definition's body (the lookup finds it there too) is a
  // child of that definition, so that every range holds the ranges beneath it.
  std::vector<Json> nodes;
  std::vector<int> parents;
  for (size_t i = 0; i < definitions.size(); ++i) {
    const LibraryDefinition& definition = definitions[i];
    Json range = LineRange(text, definition.headerLine, 0, 0);
    range["end"] = LineRange(text, definition.endLine, 0, 1)["end"];
    nodes.push_back(Json{{"name", Utf8FromCp866(definition.method.view())},
                         {"detail", Utf8FromCp866(definition.header.view())},
                         {"kind", 12 /* Function */},
                         {"range", range},
                         {"selectionRange", LineRange(text, definition.headerLine, 0, definition.method.size())},
                         {"children", Json::array()}});
    int parent = static_cast<int>(i) - 1;
    while (parent >= 0 && definitions[parent].endLine < definition.endLine) parent = parents[parent];
    parents.push_back(parent);
  }
  Json symbols = Json::array();
  for (size_t i = nodes.size(); i-- > 0;) {  // children first, so each is whole when moved
    if (parents[i] < 0) continue;
    Json& children = nodes[parents[i]]["children"];
    children.insert(children.begin(), std::move(nodes[i]));
  }
  for (size_t i = 0; i < nodes.size(); ++i)
    if (parents[i] < 0) symbols.push_back(std::move(nodes[i]));
  return symbols;
}
