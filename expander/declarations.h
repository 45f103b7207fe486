// Data declarations: 'value:byte', 'value:word' and 'value:string' lines become
// "db " and "dw " lines; the line is taken exactly as read.
#ifndef EXPANDER_DECLARATIONS_H_
#define EXPANDER_DECLARATIONS_H_

#include <cstddef>

#include "expander/line_list.h"

// When the line of n bytes is a declaration, appends the converted line to output with
// origin and returns true; false, output untouched, otherwise. REQUIRES: n <= 255.
bool ConvertDeclaration(const char* line, size_t n, LineOrigin origin, LineList* output);

#endif  // EXPANDER_DECLARATIONS_H_
