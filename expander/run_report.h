// The messages of a run: each made as data with the place it is about (the file and line
// of the line's origin, and the call sites it was expanded from), kept in the run and
// shown as the program's mode says unless the caller said not to.
#ifndef EXPANDER_RUN_REPORT_H_
#define EXPANDER_RUN_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "expander/expander_state.h"

// An include line (at where) whose file cannot be opened: "file not found:" and name; err
// is the open's DOS error number (0 for a name that was cut).
void ReportFileNotFound(ExpanderState* run, std::string_view name, int err, LineOrigin where);
// A reference without a value in a body line (at where): with bindings, "Macro:" name
// " not found" and "Source line:" line_index (the call line's index in its pass's text,
// from 0); then "source line fault:" and the line as it stands.
void ReportUnboundReference(ExpanderState* run, std::string_view name, bool bindings,
                            uint32_t line_index, std::string_view line, LineOrigin where);
// A body line (at where) that reached the replacement bound: "source line fault:" and the
// line as it stands.
void ReportReplacementLimit(ExpanderState* run, std::string_view line, LineOrigin where);
// The calls left when the run gave up (run->unresolved): the DOS list of every one, and
// for each name one error at the first line of the text that holds it, with the reason.
void ReportUnresolvedCalls(ExpanderState* run);
// A call expanded (--trace): a note at the call line (at where) naming the pass, the call,
// the definition's place and the values bound.
void ReportCallTrace(ExpanderState* run, uint32_t pass, std::string_view call,
                     uint16_t definition_file, uint32_t header_line,
                     const std::vector<std::string>& values, LineOrigin where);

// Fills message's file and line from where, and its notes with the call sites, innermost
// first.
void PlaceMessage(const ExpanderState* run, LineOrigin where, Message* message);

#endif  // EXPANDER_RUN_REPORT_H_
