// The diagnostics of a source: its run's problems placed in the document (at the line
// itself, or at the call site or include line of the document that led to it), with the
// other places as related information.
#include "lsp/diagnostics.h"

#include "lsp/line_call.h"
#include "lsp/run_messages.h"
#include "lsp/uri.h"

namespace {

// The places of a problem, followed out to the source: behind the last one, the include
// lines that read its file, up to a file that no include line read.
std::vector<RunPlace> PlacesOf(const SourceAnalysis& analysis, const RunProblem& problem) {
  std::vector<RunPlace> places = problem.places;
  const auto& files = analysis.run->files.read;
  for (size_t guard = 0; !places.empty() && guard < files.size(); ++guard) {
    uint16_t file = FileNumber(analysis, places.back().path);
    if (file >= files.size() || files[file].role != FileRole::kInclude) break;
    RunPlace include;
    include.path = FilePath(analysis, files[file].includedAt.file);
    include.line = files[file].includedAt.line;
    include.note = "included here";
    places.push_back(include);
  }
  return places;
}

// The range of a place in its file: the call's columns in the file's own line (a message's
// columns may be those of the line an expansion made from it), else the columns given, else
// the line.
Json PlaceRange(const FileText& text, const RunPlace& place) {
  uint32_t line = place.line;
  LineCall call;
  if (place.callSite && line >= 1 && line <= text.lines.size() && CallInLine(text.lines[line - 1].text, &call))
    return LineRange(text, line, call.begin, call.end);
  if (place.column > 0 && place.endColumn > place.column)
    return LineRange(text, line, place.column - 1u, place.endColumn - 1u);
  return WholeLineRange(text, line);
}

}  // namespace

Json SourceDiagnostics(SourceAnalysis* analysis, DocumentStore* documents, long long version) {
  Json diagnostics = Json::array();
  std::vector<RunProblem> problems;
  CollectRunProblems(analysis, &problems);
  const FileText* source = TextAt(analysis, documents, analysis->path);
  for (const RunProblem& problem : problems) {
    std::vector<RunPlace> places = PlacesOf(*analysis, problem);
    size_t primary = places.size();
    for (size_t i = 0; i < places.size() && primary == places.size(); ++i)
      if (places[i].path == analysis->path) primary = i;
    if (primary == places.size() || !source) continue;
    Json diagnostic = {{"range", PlaceRange(*source, places[primary])},
                       {"severity", problem.warning ? 2 : 1},
                       {"source", "brismond"}};
    std::string message = problem.text;
    Json related = Json::array();
    for (size_t i = 0; i < places.size(); ++i) {
      if (i == primary) continue;
      const FileText* other = TextAt(analysis, documents, places[i].path);
      if (!other) continue;
      related.push_back(Json{{"location", {{"uri", UriFromPath(other->path)}, {"range", PlaceRange(*other, places[i])}}},
                             {"message", places[i].note}});
      if (i == 0) message += " (at " + EditorPathText(other->path) + ":" + std::to_string(places[i].line) + ")";
    }
    diagnostic["message"] = message;
    if (!related.empty()) diagnostic["relatedInformation"] = related;
    diagnostics.push_back(diagnostic);
  }
  return Json{{"uri", analysis->uri}, {"version", version}, {"diagnostics", diagnostics}};
}
