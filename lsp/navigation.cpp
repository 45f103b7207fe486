// Where a call or include line of a source leads: its definition's header line or the
// included file (go to definition), and what the call is and becomes (hover).
#include "lsp/navigation.h"

#include <algorithm>

#include "expander/call_binding.h"
#include "expander/call_resolution.h"
#include "lsp/line_call.h"
#include "lsp/run_messages.h"
#include "lsp/uri.h"

namespace {

constexpr size_t kMostLinesShown = 60;

// The source's line (from 1) at position, as the tools number lines; 0 when there is none.
uint32_t LineAt(const FileText& text, TextPosition position) {
  // The search stops at the first line that starts after the offset, so the count of lines before
  // it is the number wanted. With lines starting at 0, 10 and 25, offset 12 stops at the third
  // line and gives 2.
  size_t offset = OffsetAt(text.bytes, text.editorLines, position);
  auto after = std::upper_bound(text.lines.begin(), text.lines.end(), offset,
                                [](size_t at, const TextLine& line) { return at < line.offset; });
  if (after == text.lines.begin()) return 0;
  return static_cast<uint32_t>(after - text.lines.begin());
}

// A call found on a line of the source, with what is needed to point back at it. Lines count from
// 1, so the line's own text is lines[line - 1]. The text is only borrowed.
struct CallAt {
  uint16_t file = LineOrigin::kNoFile;  // the source's number in the run
  uint32_t line = 0;
  LineCall call;
  const FileText* text = nullptr;
};

// Stops at the first step that fails and leaves the fields set so far, so at is to be used only
// when this returns true. The line is tested for 0 first, since line - 1 is an index.
bool FindCallAt(SourceAnalysis* analysis, DocumentStore* documents, TextPosition position, CallAt* at) {
  at->file = FileNumber(*analysis, analysis->path);
  at->text = TextOfFile(analysis, documents, at->file);
  if (!at->text) return false;
  at->line = LineAt(*at->text, position);
  return at->line != 0 && CallInLine(at->text->lines[at->line - 1].text, &at->call);
}

// Gives null, the protocol's answer for nothing found, when the file's text cannot be had: the
// range needs that text as well as the line number.
Json LocationOf(SourceAnalysis* analysis, DocumentStore* documents, uint16_t file, uint32_t line) {
  const FileText* text = TextOfFile(analysis, documents, file);
  if (!text) return nullptr;
  return Json{{"uri", UriFromPath(text->path)}, {"range", WholeLineRange(*text, line)}};
}

// The file an include line of the source read.
bool IncludedFile(const SourceAnalysis& analysis, uint16_t file, uint32_t line, uint16_t* included) {
  // An entry's index in this list is the file's number in the run, the number that FilePath takes.
  const auto& read = analysis.run->files.read;
  for (size_t i = 0; i < read.size(); ++i) {
    const LineOrigin& from = read[i].includedAt;
    // Expansion 0 keeps to include lines written in the source itself. One that came out of a
    // call's expansion may carry the same file and line, but is not what stands under the cursor.
    if (read[i].role == FileRole::kInclude && from.file == file && from.line == line && from.expansion == 0) {
      *included = static_cast<uint16_t>(i);
      return true;
    }
  }
  return false;
}

std::string Code(std::string_view cp866) { return "`" + Utf8FromCp866(cp866) + "`"; }

// The lines of the final text that the expansion of the call line made (through nested
// calls too), as far as kMostLinesShown.
void ExpandedLines(const ExpanderState& run, uint16_t file, uint32_t line, std::vector<std::string>* lines,
                   size_t* total) {
  uint32_t count = run.expansions.count;
  // Indexed by expansion number. Number 0 means text that no call made, so its place stays false
  // and the loop starts at 1.
  std::vector<bool> of_call(count, false);
  for (uint32_t e = 1; e < count; ++e) {
    const LineOrigin& call = ExpansionAt(run.expansions, e).call;
    // An expansion belongs to the call when the source's line made it, or when its call stands in
    // an expansion that already belongs. If the line made expansion 3 and a call inside that made
    // 5, of_call[3] is set by the time 5 is looked at. One forward pass is enough because only
    // lower-numbered parents are followed.
    of_call[e] = (call.file == file && call.line == line && call.expansion == 0) ||
                 (call.expansion != 0 && call.expansion < e && of_call[call.expansion]);
  }
  *total = 0;
  for (const LineNode* node = run.text.head; node; node = node->next) {
    uint32_t e = node->origin.expansion;
    if (e == 0 || e >= of_call.size() || !of_call[e]) continue;
    if (++*total <= kMostLinesShown) lines->push_back(Utf8FromCp866(std::string_view(LineBytes(node), node->length)));
  }
}

}  // namespace

// Takes the steps of FindCallAt one by one, because the include lookup needs the file and line
// number before the line is read as a call.
Json DefinitionAt(SourceAnalysis* analysis, DocumentStore* documents, TextPosition position) {
  if (!analysis->run) return nullptr;
  CallAt at;
  uint16_t included = 0;
  at.file = FileNumber(*analysis, analysis->path);
  at.text = TextOfFile(analysis, documents, at.file);
  if (!at.text) return nullptr;
  at.line = LineAt(*at.text, position);
  if (at.line != 0 && IncludedFile(*analysis, at.file, at.line, &included)) {
    std::string path = FilePath(*analysis, included);
    if (path.empty()) return nullptr;
    // An include leads to a file as a whole, not to a line in it, so the range is empty, with both
    // ends at the default position.
    return Json{{"uri", UriFromPath(path)}, {"range", RangeJson(TextPosition{}, TextPosition{})}};
  }
  if (at.line == 0 || !CallInLine(at.text->lines[at.line - 1].text, &at.call)) return nullptr;
  FoundDefinition found;
  if (!LookUpAfterRun(analysis, at.call.object.view(), at.call.method.view(), &found)) return nullptr;
  return LocationOf(analysis, documents, found.file, found.headerLine);
}

Json HoverAt(SourceAnalysis* analysis, DocumentStore* documents, TextPosition position) {
  CallAt at;
  if (!analysis->run || !FindCallAt(analysis, documents, position, &at)) return nullptr;
  ExpanderState* run = analysis->run.get();
  // A missing definition does not end the hover: the user is told that none was found, over the
  // same range.
  const PreparedDefinition* definition = ResolveAfterRun(analysis, at.call.object.view(), at.call.method.view());
  Json range = LineRange(*at.text, at.line, at.call.begin, at.call.end);
  std::string text;
  if (!definition) {
    text = "**" + Utf8FromCp866(at.call.name.view()) + "**: no definition is found for this call.";
    return Json{{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range}};
  }
  text = "```\n" + Utf8FromCp866(definition->header.view()) + "\n```\n";
  text += "Defined in " + EditorPathText(FilePath(*analysis, definition->file)) + ", line " +
          std::to_string(definition->headerLine) + ".\n\n";
  std::vector<ByteView> arguments;
  SplitArgumentViews(at.call.arguments.view(), &arguments);
  BindingList list;
  BindArguments(at.call.arguments.view(), definition->defaults, &list);
  const Binding* bindings = list.room.get();
  if (list.count) text += "Parameters:\n";
  for (size_t k = 0; k < list.count; ++k) {
    // A binding without a value is shown as an empty one; a string view must not be built from the
    // null pointer.
    std::string_view value = bindings[k].value ? std::string_view(bindings[k].value, bindings[k].valueLength) : "";
    text += "- @" + std::to_string(k + 1) + " = " + Code(value);
    if (k < definition->defaults.size()) text += " (default " + Code(definition->defaults[k].view()) + ")";
    // The mark rests on the arguments split from the call, not on the bound value: a parameter
    // beyond the last argument, or one whose argument is empty, does not get it.
    text += k < arguments.size() && arguments[k].length > 0 ? ", given here\n" : "\n";
  }
  std::vector<std::string> lines;
  size_t total = 0;
  ExpandedLines(*run, at.file, at.line, &lines, &total);
  if (total == 0) {
    text += "\nThis call was not expanded.\n";
  } else {
    text += "\nExpands to:\n```\n";
    for (const std::string& line : lines) text += line + "\n";
    if (total > lines.size()) text += "... (" + std::to_string(total - lines.size()) + " more lines)\n";
    text += "```\n";
  }
  return Json{{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range}};
}
