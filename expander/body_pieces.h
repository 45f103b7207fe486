// The reference syntax of body lines ("@name", a dropped "!" separator), and a body line
// cut once into its literal pieces and references, so an expansion need not scan it.
#ifndef EXPANDER_BODY_PIECES_H_
#define EXPANDER_BODY_PIECES_H_

#include <cstddef>
#include <vector>

#include "expander/expander_state.h"

// "0"-"9", "A"-"Z", "a"-"z".
bool IsIdentChar(char c);

// A reference in a line: its "@" at `at`, its name of nameLength bytes behind it, and the
// line going on at `end` (past a "!" that ends the name).
struct Reference {
  size_t at;
  size_t nameLength;
  size_t end;
};
// Finds the first reference at or after from in a line of n bytes. False when there is no
// "@" there, or when the only one is the line's last byte (which is no reference).
bool ReferenceAt(const char* line, size_t n, size_t from, Reference* reference);

// Appends the pieces of a body line of n bytes to pieces: literal stretches and references
// in line order. A reference whose name is a parameter number (1 to 256, no leading zero)
// carries that number's slot.
void CutBodyLine(const char* line, size_t n, std::vector<BodyPiece>* pieces);

#endif  // EXPANDER_BODY_PIECES_H_
