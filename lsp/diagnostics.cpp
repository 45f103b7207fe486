// The diagnostics of a source: its run's problems placed in the document (at the line
// itself, or at the call site or include line of the document that led to it), with the
// other places as related information.
#include "lsp/diagnostics.h"

#include "lsp/line_call.h"
#include "lsp/run_messages.h"
#include "lsp/uri.h"

namespace {

struct Place {
  LineOrigin origin;
  std::string_view note;  // what the place is, for related information (outlives the place)
  bool callSite;     // the call on its line is meant
};

// The places of a problem from the line itself outward: the line, its call sites, then the
// include lines that read the outermost one's file, up to the source.
std::vector<Place> PlacesOf(const SourceAnalysis& analysis, const RunProblem& problem) {
  std::vector<Place> places;
  places.push_back(Place{problem.where, problem.text, problem.aboutCall});
  if (problem.bodyLine.file != LineOrigin::kNoFile)
    places.insert(places.begin(), Place{problem.bodyLine, "the body line that holds it", false});
  for (const LineOrigin& call : problem.notes) places.push_back(Place{call, "in the expansion of the call here", true});
  const auto& files = analysis.run->files.read;
  for (size_t guard = 0; guard < files.size(); ++guard) {
    uint16_t file = places.back().origin.file;
    if (file >= files.size() || files[file].role != FileRole::kInclude) break;
    places.push_back(Place{files[file].includedAt, "included here", false});
  }
  return places;
}

// The range of a place in its file: the call's columns, or the whole line.
Json PlaceRange(const FileText& text, const Place& place) {
  uint32_t line = place.origin.line;
  LineCall call;
  if (place.callSite && line >= 1 && line <= text.lines.size() && CallInLine(text.lines[line - 1].text, &call))
    return LineRange(text, line, call.begin, call.end);
  return WholeLineRange(text, line);
}

}  // namespace

Json SourceDiagnostics(SourceAnalysis* analysis, DocumentStore* documents, long long version) {
  Json diagnostics = Json::array();
  std::vector<RunProblem> problems;
  CollectRunProblems(analysis, documents, &problems);
  uint16_t source = FileNumber(*analysis, analysis->path);
  for (const RunProblem& problem : problems) {
    std::vector<Place> places = PlacesOf(*analysis, problem);
    size_t primary = places.size();
    for (size_t i = 0; i < places.size() && primary == places.size(); ++i)
      if (places[i].origin.file == source) primary = i;
    const FileText* text = TextOfFile(analysis, documents, source);
    if (primary == places.size() || !text) continue;
    Json diagnostic = {{"range", PlaceRange(*text, places[primary])},
                       {"severity", problem.warning ? 2 : 1},
                       {"source", "brismond"}};
    std::string message = problem.text;
    Json related = Json::array();
    for (size_t i = 0; i < places.size(); ++i) {
      if (i == primary) continue;
      const FileText* other = TextOfFile(analysis, documents, places[i].origin.file);
      if (!other) continue;
      related.push_back(Json{{"location", {{"uri", UriFromPath(other->path)}, {"range", PlaceRange(*other, places[i])}}},
                             {"message", std::string(places[i].note)}});
      if (i == 0) message += " (at " + EditorPathText(other->path) + ":" + std::to_string(places[i].origin.line) + ")";
    }
    diagnostic["message"] = message;
    if (!related.empty()) diagnostic["relatedInformation"] = related;
    diagnostics.push_back(diagnostic);
  }
  return Json{{"uri", analysis->uri}, {"version", version}, {"diagnostics", diagnostics}};
}
