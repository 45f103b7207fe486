// The expander's run: load the source, list repeated calls, expand in passes until no
// call is left or the calls stop changing, then write the .asm file or report the rest.
#ifndef EXPANDER_DRIVER_H_
#define EXPANDER_DRIVER_H_

#include <string>
#include <string_view>

#include "common/text.h"
#include "expander/call_syntax.h"  // CollectCalls, the collection each pass begins with
#include "expander/line_list.h"

// Passes run at most this often; then the calls still in the text are reported.
constexpr int kMaxPasses = 1000;

// The program: banner, expansion, output or report. Returns the exit code.
int RunExpander();
// Runs passes until the text holds no call (previousCalls empty) or gives up
// (previousCalls holds the calls left). firstCalls, when given, is what CollectCalls has
// just collected from source into it and into recognisedCalls; it is taken over.
void ExpandUntilStable(LineList* source, LineList* output, LineList* firstCalls = nullptr);
// One pass over source into output, which is empty on entry; source is taken up line by
// line and left empty (a line that passes unchanged is moved, not copied). calls, when
// given, are the calls that CollectCalls recognised in source just before; lines are not
// recognised again.
void ExpandPass(LineList* source, LineList* output, const RecognisedCalls* calls = nullptr);
// Appends the lines of the named file; a file that cannot be opened ends the run (exit 1).
// handled: lines that a pass has taken from the front of the list, which count towards
// its 65535 lines as if they were still in it.
void LoadInclude(const Text& file_name, LineList* list, uint32_t handled = 0);
// The name up to and including the last "." of its last part (after the last "\" or "/")
// followed by extension; with no "." there, the whole name followed by extension (no "."
// added). The result is not cut: a name too long for DOS opens nothing.
std::string ChangeExtension(std::string_view file_name, std::string_view extension);

#endif  // EXPANDER_DRIVER_H_
