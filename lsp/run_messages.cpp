// What a run says, as data for the editor: each error or warning with the line it is
// about, the call it is about, and the call sites it came through. The one place that
// reads the run's own report, so that it can follow the report's form.
#include "lsp/run_messages.h"

#include <set>
#include <tuple>

#include "common/wide_text.h"
#include "expander/call_binding.h"
#include "expander/call_resolution.h"
#include "lsp/line_call.h"
#include "expander/macro_library.h"

namespace {

// Pieces of a message in UTF-8: the tools' text as the CP866 characters it is, a path as
// the system's name.
std::string Quoted(std::string_view text) { return "'" + Utf8FromCp866(text) + "'"; }
std::string QuotedPath(std::string_view path) { return "'" + EditorPathText(path) + "'"; }

// Why the lookup finds no definition for the call named name, as the run left it.
std::string UnresolvedReason(SourceAnalysis* analysis, const std::string& name) {
  ExpanderState* run = analysis->run.get();
  char method[Text::kMax];
  Text object(name.data(), CallObjectLength(name.data(), name.size()));
  Text method_text(method, CallMethodInto(name.data(), name.size(), method));
  FoundDefinition found;
  if (LookUpAfterRun(analysis, object.view(), method_text.view(), &found)) {
    return "it has a definition, but the expansion keeps calling it";
  }
  std::string deciding = DecidingLibraryPath(&run->libraries, &run->files, object.view());
  if (!deciding.empty()) return QuotedPath(deciding) + " has no complete definition of " + Quoted(method_text.view());
  std::string looked;
  for (const std::string& path : LibraryPaths(run->libraries, object.view())) looked += (looked.empty() ? "" : ", ") + QuotedPath(path);
  return "no library file " + Quoted(std::string(object.view()) + ".mac") +
         " (looked for " + looked + ")";
}

// The body line of the call at where's line whose text holds the reference @name: where a
// bad reference stands in its library.
LineOrigin ReferenceLine(SourceAnalysis* analysis, DocumentStore* documents, LineOrigin where,
                         std::string_view name) {
  const FileText* text = TextOfFile(analysis, documents, where.file);
  LineCall call;
  if (!text || where.line < 1 || where.line > text->lines.size() || !CallInLine(text->lines[where.line - 1].text, &call))
    return LineOrigin{};
  const PreparedDefinition* definition = ResolveAfterRun(analysis, call.object.view(), call.method.view());
  if (!definition) return LineOrigin{};
  // The body as the expansion cut it: the first reference piece of that name.
  for (const BodyLine& line : definition->lines) {
    for (uint32_t k = line.firstPiece; k < line.firstPiece + line.pieceCount; ++k) {
      const BodyPiece& piece = definition->pieces[k];
      if (piece.slot == BodyPiece::kLiteral) continue;
      if (line.text.view().substr(piece.start + 1, piece.length) == name)
        return LineOrigin{line.line, 0, definition->file};
    }
  }
  return LineOrigin{};
}

RunPlace PlaceOf(const SourceAnalysis& analysis, LineOrigin origin, bool call_site, std::string note) {
  RunPlace place;
  place.path = FilePath(analysis, origin.file);
  place.line = origin.line;
  place.callSite = call_site;
  place.note = std::move(note);
  return place;
}

// The problem at where, with the call sites of where's line behind it.
void Add(std::vector<RunProblem>* problems, const SourceAnalysis& analysis, RunProblem problem,
         LineOrigin where, bool about_call, LineOrigin body_line = LineOrigin{}) {
  problem.places.insert(problem.places.begin(), PlaceOf(analysis, where, about_call, problem.text));
  if (body_line.file != LineOrigin::kNoFile)
    problem.places.push_back(PlaceOf(analysis, body_line, false, "the body line that holds it"));
  for (const LineOrigin& call : CallChain(analysis.run->expansions, where))
    problem.places.push_back(PlaceOf(analysis, call, true, "in the expansion of the call here"));
  problems->push_back(std::move(problem));
}

}  // namespace

std::string EditorPathText(std::string_view path) { return NameFromWide(WideFromName(path)); }

void CollectRunProblems(SourceAnalysis* analysis, DocumentStore* documents, std::vector<RunProblem>* problems) {
  problems->clear();
  ExpanderState* run = analysis->run.get();
  if (!run) return;
  // A message the run repeats in every pass is one problem.
  std::set<std::tuple<int, std::string, uint32_t, uint32_t, uint16_t>> seen;
  for (const RunMessage& message : run->messages) {
    auto key = std::make_tuple(static_cast<int>(message.kind), message.text, message.where.line,
                               message.where.expansion, message.where.file);
    if (!seen.insert(key).second) continue;
    RunProblem problem;
    LineOrigin body_line;
    switch (message.kind) {
      case MessageKind::kFileNotFound:
        problem.text = "include file " + Quoted(message.text) + " not found";
        break;
      case MessageKind::kMacroNotFound:
        problem.text = "the reference @" + Utf8FromCp866(message.text) + " has no value in this call";
        body_line = ReferenceLine(analysis, documents, message.where, message.text);
        break;
      case MessageKind::kSourceLineFault:
        problem.text = "a body line of this call cannot be substituted: " + Quoted(message.text);
        break;
    }
    Add(problems, *analysis, std::move(problem), message.where, message.kind != MessageKind::kFileNotFound,
        body_line);
  }
  // A run that stopped (a run-time error, the line limit) says so at the source's top: it
  // has no line of its own to stand at.
  if (analysis->exitCode != 0 && analysis->exitCode != 1) {
    RunProblem problem;
    problem.text = analysis->exitCode == 203
                       ? "the expansion stopped: run-time error 203 (out of memory: a text or a definition reached 65535 lines)"
                       : "the expansion stopped: run-time error " + std::to_string(analysis->exitCode);
    RunPlace top;
    top.path = analysis->path;
    top.line = 1;
    top.note = problem.text;
    problem.places.push_back(top);
    problems->push_back(std::move(problem));
  }
  // One error per call name left, at the first line that holds it.
  std::set<std::string> named;
  for (const UnresolvedCall& call : run->unresolved) {
    if (!named.insert(call.name).second) continue;
    RunProblem problem;
    problem.text = "unresolved call " + Quoted(call.name) + ": " + UnresolvedReason(analysis, call.name);
    Add(problems, *analysis, std::move(problem), call.where, true);
  }
}
