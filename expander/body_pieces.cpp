// Reference syntax and the cutting of body lines into pieces: each body line of a
// definition is cut once per run, when its call name is first resolved.
#include "expander/body_pieces.h"

#include <cstring>

bool IsIdentChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool ReferenceAt(const char* line, size_t n, size_t from, Reference* reference) {
  if (from >= n) return false;
  const char* found = static_cast<const char*>(std::memchr(line + from, '@', n - from));
  if (!found) return false;
  size_t at = static_cast<size_t>(found - line);
  size_t i = at + 1;
  while (i < n && IsIdentChar(line[i])) ++i;
  reference->at = at;
  reference->nameLength = i - at - 1;
  if (i < n) {
    if (line[i] == '!') ++i;  // the separator is dropped
    reference->end = i;
    return true;  // an empty name too: it is never bound, so the line fails
  }
  reference->end = n;
  return reference->nameLength > 0;  // an "@" at the very end stays
}

namespace {

// The slot of a parameter number 1..256 written without leading zeros; kLabel for a
// local-label name; kNoSlot otherwise.
uint16_t ParameterSlot(const char* name, size_t n) {
  if (IsLocalLabelName(name, n)) return BodyPiece::kLabel;
  if (n == 0 || n > 3 || name[0] == '0') return BodyPiece::kNoSlot;
  unsigned number = 0;
  for (size_t i = 0; i < n; ++i) {
    if (name[i] < '0' || name[i] > '9') return BodyPiece::kNoSlot;
    number = number * 10 + static_cast<unsigned>(name[i] - '0');
  }
  return number <= 256 ? static_cast<uint16_t>(number - 1) : BodyPiece::kNoSlot;
}

}  // namespace

void CutBodyLine(const char* line, size_t n, std::vector<BodyPiece>* pieces) {
  size_t from = 0;
  Reference reference;
  while (ReferenceAt(line, n, from, &reference)) {
    pieces->push_back(BodyPiece{ParameterSlot(line + reference.at + 1, reference.nameLength),
                                static_cast<uint8_t>(from),
                                static_cast<uint8_t>(reference.at - from),
                                static_cast<uint8_t>(reference.nameLength),
                                static_cast<uint8_t>(reference.end)});
    from = reference.end;
  }
  if (n > from)
    pieces->push_back(BodyPiece{BodyPiece::kNoReference, static_cast<uint8_t>(from),
                                static_cast<uint8_t>(n - from), 0, static_cast<uint8_t>(n)});
}
