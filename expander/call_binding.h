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

// A key/value pair of the binding list in use; first pair with a key wins. A local label's
// value is held in the pair itself (value nullptr).
struct Binding {
  const char* key;
  const char* value;
  uint8_t keyLength;
  uint8_t valueLength;
  bool valueHasAt;   // the value holds an "@", so the text it brings in is scanned again
  bool valueHasDot;  // the value holds a "."
  char label[14];    // "AGL" and the label's number
};

// Bytes that live for one expansion (local-label names met in the text being
// substituted), in chunks that never move.
struct ScratchBytes {
  static constexpr size_t kChunkSize = 1u << 16;
  std::vector<std::unique_ptr<char[]>> chunks;
  size_t chunk = 0;  // chunk in use
  size_t used = 0;   // bytes used in it
};

// The binding list of the call being expanded and the bytes of its label names: memory
// that each call takes over from the one before, so that a call allocates nothing.
struct ExpansionRoom {
  std::vector<Binding> bindings;
  ScratchBytes scratch;
};

// The parts of a call text of n bytes. Each writes at most n bytes to out and returns how
// many. The object: the characters in front of the first "." (none without one).
size_t CallObjectLength(const char* text, size_t n);
// The method: after the nearest "." left of the argument list.
size_t CallMethodInto(const char* text, size_t n, char* out);
// The argument text: between the last ")" and the nearest "(" in front of it.
size_t CallArgumentsInto(const char* text, size_t n, char* out);
// What ForEachArgument tells of an argument besides its bytes.
struct ArgumentMarks {
  bool hasAt;   // it holds an "@"
  bool hasDot;  // it holds a "."
};
// Hands each argument of text, in order, to visit(view into text, marks): the stretches
// between the commas (every "," separates; an empty text has no argument, a trailing ","
// gives a last, empty one).
template <typename Visit>
void ForEachArgument(std::string_view text, Visit visit) {
  if (text.empty()) return;
  const char* start = text.data();
  const char* end = text.data() + text.size();
  ArgumentMarks marks{false, false};
  for (const char* at = start;; ++at) {
    if (at == end || *at == ',') {
      visit(ByteView{start, static_cast<uint8_t>(at - start)}, marks);
      if (at == end) return;
      start = at + 1;
      marks = ArgumentMarks{false, false};
      continue;
    }
    marks.hasAt |= *at == '@';
    marks.hasDot |= *at == '.';
  }
}
// Appends each argument of text as a view into it.
void SplitArgumentViews(std::string_view text, std::vector<ByteView>* arguments);
// The key of parameter number n (1 to 256) in decimal: "1", "2", ...
std::string_view ParameterKey(size_t n);
// Makes bindings the parameters "1", "2", ... of a call: argument n, unless that is missing
// or empty and the header gives a default for that position; then the default. Views into
// the two texts.
void BindArguments(std::string_view arguments, const std::vector<ByteView>& defaults,
                   std::vector<Binding>* bindings);

#endif  // EXPANDER_CALL_BINDING_H_
