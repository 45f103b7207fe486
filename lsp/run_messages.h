// What a run says, as data for the editor: each error or warning with the line it is
// about, the call it is about, and the call sites it came through. The one place that
// reads the run's own report, so that it can follow the report's form.
#ifndef LSP_RUN_MESSAGES_H_
#define LSP_RUN_MESSAGES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/analysis.h"

// A place a problem names: a line of a file, and what on it is meant.
struct RunPlace {
  std::string path;   // absolute
  uint32_t line = 0;  // from 1
  uint16_t column = 0;     // the columns meant, from 1, end exclusive; 0: not given
  uint16_t endColumn = 0;
  bool callSite = false;   // without columns: the call on the line is meant
  std::string note;        // what the place is, for related information; UTF-8
};

struct RunProblem {
  bool warning = false;
  std::string text;  // in English, as brismond --messages=gnu says it; UTF-8
  // The line it is about first, then (a bad reference) the body line that holds it, then
  // the call sites it came through, innermost first.
  std::vector<RunPlace> places;
};

// A path as the editor shows it: its bytes as UTF-8 when they are, else as CP866.
std::string EditorPathText(std::string_view path);
// The problems of the analysis's run, each once, in the order the run met them.
void CollectRunProblems(SourceAnalysis* analysis, DocumentStore* documents, std::vector<RunProblem>* problems);

#endif  // LSP_RUN_MESSAGES_H_
