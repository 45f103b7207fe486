// Call recognition: whether a source line holds a macro call, which stretch of it is the
// call (callText) and what its name is (callName), and the collection of a text's calls.
#ifndef EXPANDER_CALL_SYNTAX_H_
#define EXPANDER_CALL_SYNTAX_H_

#include <cstddef>

#include "common/text.h"
#include "expander/expander_state.h"
#include "expander/line_list.h"

// The line without control characters (below 0x20) and without leading blanks.
Text CleanLine(const Text& line);
// The text in front of the first ";".
Text StripComment(const Text& line);
// The line without double-quoted text outside parentheses.
Text SquashLine(const Text& line);
// The call text, or empty when the line holds no call. Sets state.callText and
// state.callName when the result is not empty; leaves both unchanged otherwise.
Text ParseCall(const Text& line);

// The call a line holds, as a stretch of the line's working copy.
struct CallSpan {
  const char* text;   // the call text: in the line itself, or in the caller's buffer
  size_t length;      // of the call text
  size_t nameLength;  // of the call name, the call text's first bytes
};
// Recognises the call in a line of n bytes (n <= 255). work is room for 255 bytes, where
// the working copy is built when it is not a stretch of the line. True, with span set,
// when the line holds a call.
bool RecogniseCall(const char* line, size_t n, char* work, CallSpan* span);

// Appends to result the call name of every line of source that holds a call; leaves
// state.callText and callName as the last call recognised. When calls is given it is
// filled with each call's line and text, so that a pass need not recognise them again.
void CollectCalls(LineList* source, LineList* result, RecognisedCalls* calls = nullptr);

#endif  // EXPANDER_CALL_SYNTAX_H_
