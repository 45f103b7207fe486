// Call splitting and parameter binding: a call text cut into object, method and argument
// text, and the arguments bound to parameter numbers with the header line's defaults.
#ifndef EXPANDER_CALL_BINDING_H_
#define EXPANDER_CALL_BINDING_H_

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "expander/byte_view.h"

// What a value holds that the substitution needs to know: an "@" (the text it brings in
// is scanned again), a ".".
enum : uint8_t { kValueHasAt = 1, kValueHasDot = 2 };

// A key/value pair of the binding list in use; first pair with a key wins. A local label's
// value is held in the pair itself (value nullptr).
struct Binding {
  const char* key;
  const char* value;
  uint8_t keyLength;
  uint8_t valueLength;
  uint8_t valueMarks;  // kValueHasAt, kValueHasDot
  char label[16];      // "AGL" and the label's number (14 bytes at most)
};

// Bytes that live for one expansion (local-label names met in the text being
// substituted), in chunks that never move.
struct ScratchBytes {
  static constexpr size_t kChunkSize = 1u << 16;
  std::vector<std::unique_ptr<char[]>> chunks;
  size_t chunk = 0;  // chunk in use
  size_t used = 0;   // bytes used in it
};

// A binding list whose room only grows: pairs [0, count) are in use, so a call takes over
// the room of the one before and binding a pair costs no clearing or construction.
struct BindingList {
  std::unique_ptr<Binding[]> room;
  size_t roomSize = 0;  // pairs the room holds
  size_t count = 0;
};

// Makes the room hold more pairs, those in use kept.
void GrowBindings(BindingList* list);
// A new pair at the end of the list, its fields left to the caller.
inline Binding* AddBinding(BindingList* list) {
  if (list->count == list->roomSize) GrowBindings(list);
  return &list->room[list->count++];
}

// The binding list of the call being expanded and the bytes of its label names: memory
// that each call takes over from the one before, so that a call allocates nothing.
struct ExpansionRoom {
  BindingList bindings;
  ScratchBytes scratch;
};

// The three parts of a call text. A part that is one stretch of the text is a view into
// it; one gathered from several stretches (a call text with parentheses inside its
// argument list) is held in the record's room, so the record is not to be copied.
struct CallParts {
  size_t objectLength;  // the object: the characters in front of the first "." (none without one)
  ByteView method;      // after the nearest "." left of the argument list
  ByteView arguments;   // between the last ")" and the nearest "(" in front of it
  char methodRoom[Text::kMax];
  char argumentRoom[Text::kMax];
};
// Cuts a call text of n bytes (n <= 255) into its parts. REQUIRES: the text outlives parts.
void CutCall(const char* text, size_t n, CallParts* parts);
// Appends each argument of text as a view into it.
void SplitArgumentViews(std::string_view text, std::vector<ByteView>* arguments);
// The key of parameter number n (1 to 256) in decimal: "1", "2", ...
std::string_view ParameterKey(size_t n);
// Makes bindings the parameters "1", "2", ... of a call: argument n, unless that is missing
// or empty and the header gives a default for that position; then the default. Views into
// the two texts.
void BindArguments(std::string_view arguments, const std::vector<ByteView>& defaults,
                   BindingList* bindings);

#endif  // EXPANDER_CALL_BINDING_H_
