// The expander's run: load the source, list repeated calls, expand in passes until no
// call is left or the calls stop changing, then write the .asm file or report the rest.
#ifndef EXPANDER_DRIVER_H_
#define EXPANDER_DRIVER_H_

#include <string>
#include <string_view>

#include "expander/call_syntax.h"
#include "expander/expander_state.h"
#include "expander/line_list.h"

// Passes run at most this often; then the calls still in the text are reported.
constexpr int kMaxPasses = 1000;

// What brismond runs: the source is argument 1, the program argument 0.
RunSettings SettingsFromCommandLine();
// The program brismond on a run made from SettingsFromCommandLine: the console opened, the
// break noted for later, the banner, then the run when a source is named. Returns the exit
// code.
int RunProgram(ExpanderState* run);
// The run itself: the source read, the repeated-call listing, the passes, then the product
// written (exit code 0) or the calls left reported (1). An end inside it ("file not
// found:" 1, a run-time error stop, a break 255) ends the process.
int RunExpansion(ExpanderState* run);
// RunExpansion for a caller that lives on after the run: such an end comes back as the
// exit code, the platform layer's state set back (ResetCommonState) and the run's record
// still readable. One such run at a time. REQUIRES: no end handler is set.
int RunExpansionHosted(ExpanderState* run);

// Runs passes over run->text until it holds no call or gives up (the calls left in
// run->unresolved). first_calls, when given, is what CollectCalls has just collected from
// the text into it and into run->recognised; it is taken over.
void ExpandUntilStable(ExpanderState* run, LineList* first_calls);
// One pass over source into output, which is empty on entry; source is taken up line by
// line and left empty (a line that passes unchanged is moved, not copied). calls are the
// calls that CollectCalls recognised in source just before; lines are not recognised
// again.
void ExpandPass(ExpanderState* run, LineList* source, LineList* output,
                const RecognisedCalls& calls);
// The name up to and including the last "." of its last part (after the last "\" or "/")
// followed by extension; with no "." there, the whole name followed by extension (no "."
// added). The result is not cut: a name too long for DOS opens nothing.
std::string ChangeExtension(std::string_view file_name, std::string_view extension);

#endif  // EXPANDER_DRIVER_H_
