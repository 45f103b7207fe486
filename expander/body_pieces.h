// The reference syntax of body lines ("@name", a dropped "!" separator), and a body line
// cut once into its literal pieces and references, so an expansion need not scan it.
#ifndef EXPANDER_BODY_PIECES_H_
#define EXPANDER_BODY_PIECES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// A piece of a body line: a stretch of literal text (perhaps empty) and the reference
// behind it ("@name", separator "!" included), or the literal text that ends the line,
// without one. A reference to a parameter number 1..256 carries its slot (number - 1).
struct BodyPiece {
  static constexpr uint16_t kNoReference = 0xFFFF;
  static constexpr uint16_t kNoSlot = 0xFFFE;
  static constexpr uint16_t kLabel = 0xFFFD;
  // kNoReference, kLabel (a local-label name), kNoSlot (another name that is no parameter
  // number), or the slot
  uint16_t slot;
  uint8_t start;       // the literal text's first byte
  uint8_t literal;     // its bytes; the reference's "@" follows them
  uint8_t nameLength;  // the reference's name's bytes
  uint8_t end;         // one past the piece (past a dropped "!")
  // Where the reference's "@" stands.
  size_t at() const { return static_cast<size_t>(start) + literal; }
};

// "0"-"9", "A"-"Z", "a"-"z".
bool IsIdentChar(char c);
// A reference's name of n bytes names a local label: it begins with a capital "L".
inline bool IsLocalLabelName(const char* name, size_t n) { return n > 0 && name[0] == 'L'; }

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

// Appends the pieces of a body line of n bytes to pieces, in line order: one for each
// reference with the literal text in front of it, and one for the literal text behind the
// last (when there is any). A reference whose name is a parameter number (1 to 256, no
// leading zero) carries that number's slot; one to a local label is marked so.
void CutBodyLine(const char* line, size_t n, std::vector<BodyPiece>* pieces);

#endif  // EXPANDER_BODY_PIECES_H_
