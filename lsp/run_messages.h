// What a run says, as data for the editor: each error or warning with the line it is
// about, the call it is about, and the call sites it came through. The one place that
// reads the run's own report, so that it can follow the report's form.
#ifndef LSP_RUN_MESSAGES_H_
#define LSP_RUN_MESSAGES_H_

#include <string>
#include <vector>

#include "lsp/analysis.h"

struct RunProblem {
  bool warning = false;
  std::string text;             // in English, as brismond --messages=gnu says it; UTF-8
  LineOrigin where;             // the line it is about
  bool aboutCall = false;       // the call on that line is what is wrong: its columns are marked
  std::vector<LineOrigin> notes;  // the call sites it came through, innermost first
  // A further place to show, a library's body line that holds what is wrong; file kNoFile
  // when there is none.
  LineOrigin bodyLine;
};

// A path as the editor shows it: its bytes as UTF-8 when they are, else as CP866.
std::string EditorPathText(std::string_view path);
// The problems of the analysis's run, each once, in the order the run met them.
void CollectRunProblems(SourceAnalysis* analysis, DocumentStore* documents, std::vector<RunProblem>* problems);

#endif  // LSP_RUN_MESSAGES_H_
