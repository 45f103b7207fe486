// What a run says, as data for the editor: each error or warning the run's messages hold,
// with the line it is about and the places its notes name. The one place that reads the
// run's messages, so that it can follow their form.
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
  // The line it is about first, then the places its notes name (the call sites it came
  // through, innermost first), each once.
  std::vector<RunPlace> places;
};

// A path as the editor shows it: its bytes as UTF-8 when they are, else as CP866.
std::string EditorPathText(std::string_view path);
// The problems of the analysis's run, each distinct one once, in the order the run gave
// them; a message without a file line (a run-time error) stands at the source's line 1.
void CollectRunProblems(SourceAnalysis* analysis, std::vector<RunProblem>* problems);

#endif  // LSP_RUN_MESSAGES_H_
