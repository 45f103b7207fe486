// Call splitting and parameter binding: a call text cut into object, method and argument
// text, and the arguments bound to parameter numbers with the header line's defaults.
#ifndef EXPANDER_CALL_BINDING_H_
#define EXPANDER_CALL_BINDING_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "expander/expander_state.h"
#include "expander/line_list.h"

// The characters in front of the first "."; empty without one.
Text CallObject(const Text& text);
// The method part: after the nearest "." left of the argument list.
Text CallMethod(const Text& text);
// The text between the last ")" and the nearest "(" in front of it.
Text CallArguments(const Text& text);
// Appends a key/value pair ("1", value), ("2", value), ... per argument of text.
void SplitArguments(const Text& text, LineList* list);
// Leaves in state.boundParams the bindings of state.argumentText with the defaults of
// the header line in state.macroBody.name. REQUIRES: a successful FindMacro.
void BindParameters();

// The same operations over bytes, for callers that hold views. Each writes at most n
// bytes to out and returns how many.
size_t CallObjectLength(const char* text, size_t n);
size_t CallMethodInto(const char* text, size_t n, char* out);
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
// Makes expansion.bindings the bindings of the arguments with the defaults: the pairs
// "1", "2", ... that BindParameters would build, as views into the two texts.
void BindArguments(std::string_view arguments, const std::vector<ByteView>& defaults);

#endif  // EXPANDER_CALL_BINDING_H_
