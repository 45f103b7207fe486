// The expander's run: load the source, list repeated calls, expand in passes until no
// call is left or the calls stop changing, then write the .asm file or report the rest.
#ifndef EXPANDER_DRIVER_H_
#define EXPANDER_DRIVER_H_

#include <string>
#include <string_view>

#include "common/text.h"
#include "expander/line_list.h"

// Passes run at most this often; then the calls still in the text are reported.
constexpr int kMaxPasses = 1000;

// The program: banner, expansion, output or report. Returns the exit code.
int RunExpander();
// Runs passes until the text holds no call (previousCalls empty) or gives up
// (previousCalls holds the calls left).
void ExpandUntilStable(LineList* source, LineList* output);
// One pass over source into output, which is empty on entry.
void ExpandPass(LineList* source, LineList* output);
// Appends to result the call name of every line of source that holds a call.
void CollectCalls(LineList* source, LineList* result);
// Appends the lines of the named file; a file that cannot be opened ends the run (exit 1).
void LoadInclude(const Text& file_name, LineList* list);
// The name up to and including the last "." of its last part (after the last "\" or "/")
// followed by extension; with no "." there, the whole name followed by extension (no "."
// added). The result is not cut: a name too long for DOS opens nothing.
std::string ChangeExtension(std::string_view file_name, std::string_view extension);

#endif  // EXPANDER_DRIVER_H_
