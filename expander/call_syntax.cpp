// Call recognition on a cleaned working copy of a source line.
#include "expander/call_syntax.h"

#include "expander/expander_state.h"

Text CleanLine(const Text& line) { return line; }
Text StripComment(const Text& line) { return line; }
Text SquashLine(const Text& line) { return line; }
Text ParseCall(const Text&) { return Text(); }
