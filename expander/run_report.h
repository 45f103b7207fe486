// The messages of a run: each recorded with the origin of the line being handled, and
// shown on the console as brismond has always shown it unless the caller said not to.
#ifndef EXPANDER_RUN_REPORT_H_
#define EXPANDER_RUN_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "expander/expander_state.h"

// "file not found:" and name.
void ReportFileNotFound(ExpanderState* run, std::string_view name, LineOrigin where);
// "Macro:" name " not found", then "Source line:" and line_index (the index of the line
// being handled in the text of its pass, from 0).
void ReportMacroNotFound(ExpanderState* run, std::string_view name, uint32_t line_index,
                         LineOrigin where);
// "source line fault:" and the line as it stands.
void ReportSourceLineFault(ExpanderState* run, std::string_view line, LineOrigin where);

#endif  // EXPANDER_RUN_REPORT_H_
