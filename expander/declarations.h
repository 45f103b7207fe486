// Data declarations: 'value:byte', 'value:word' and 'value:string' lines become
// "db " and "dw " lines; the line is taken exactly as read.
#ifndef EXPANDER_DECLARATIONS_H_
#define EXPANDER_DECLARATIONS_H_

#include "common/text.h"
#include "expander/line_list.h"

// The type word after the first ":"; sets state.colonPos when the line holds a ":".
Text DeclaredType(const Text& line);
// The value in front of the colon at state.colonPos; sets state.declPrefix.
// REQUIRES: DeclaredType ran on the same line and found a ":".
Text SplitDeclaration(const Text& line);
// True after appending the converted line to output; false, output untouched, otherwise.
bool ConvertDeclaration(const Text& line, LineList* output);
// ConvertDeclaration for a line given as bytes. REQUIRES: n <= 255.
bool ConvertDeclarationBytes(const char* line, size_t n, LineList* output);

#endif  // EXPANDER_DECLARATIONS_H_
