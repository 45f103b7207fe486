// Call recognition: whether a source line holds a macro call, which stretch of it is the
// call (callText) and what its name is (callName). Works on a cleaned working copy.
#ifndef EXPANDER_CALL_SYNTAX_H_
#define EXPANDER_CALL_SYNTAX_H_

#include "common/text.h"

// The line without control characters (below 0x20) and without leading blanks.
Text CleanLine(const Text& line);
// The text in front of the first ";".
Text StripComment(const Text& line);
// The line without double-quoted text outside parentheses.
Text SquashLine(const Text& line);
// The call text, or empty when the line holds no call. Sets state.callText and
// state.callName when the result is not empty; leaves both unchanged otherwise.
Text ParseCall(const Text& line);

#endif  // EXPANDER_CALL_SYNTAX_H_
