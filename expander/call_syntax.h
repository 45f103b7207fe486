// Call recognition: whether a source line holds a macro call, which stretch of it is the
// call text and what its name is, and the collection of a text's calls.
#ifndef EXPANDER_CALL_SYNTAX_H_
#define EXPANDER_CALL_SYNTAX_H_

#include <cstddef>

#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"
#include "expander/line_list.h"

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

// A call recognised by a collection, handed to the pass that follows.
struct RecognisedCall {
  static constexpr uint32_t kInLine = 0x80000000u;
  uint32_t line;       // index of the line in the collected text
  uint32_t at;         // where the call text stands: kInLine | place in the line's bytes, or
                       // place in RecognisedCalls::bytes (a working copy that was built)
  uint8_t length;      // of the call text
  uint8_t nameLength;  // of the call name, the call text's first bytes
};

struct RecognisedCalls {
  std::vector<RecognisedCall> calls;
  std::string bytes;
  uint32_t lineCount = 0;  // lines of the collected text; lines behind them were not seen
};

// Appends to result the call name of every line of source that holds a call, with that
// line's origin. When calls is given it is filled with each call's line and text, so that
// a pass need not recognise them again.
void CollectCalls(LineList* source, LineList* result, RecognisedCalls* calls = nullptr);

#endif  // EXPANDER_CALL_SYNTAX_H_
