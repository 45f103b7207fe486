// The call a line holds, recognised by the expander's own rules and cut into its parts,
// with the columns of the line it stands in, for the places the editor marks.
#ifndef LSP_LINE_CALL_H_
#define LSP_LINE_CALL_H_

#include <cstddef>

#include "common/text.h"

struct LineCall {
  size_t begin = 0;  // the call text's columns in the line, from 0: [begin, end)
  size_t end = 0;
  Text text;       // the call text, Object.Method(arguments)
  Text name;       // Object.Method
  Text object;
  Text method;
  Text arguments;  // the argument text
};

// True, with call set, when the line holds a call.
bool CallInLine(const Text& line, LineCall* call);

#endif  // LSP_LINE_CALL_H_
