// Call splitting and parameter binding: a call text cut into object, method and argument
// text, and the actual arguments bound to parameter numbers with the header's defaults.
#include "expander/call_binding.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "expander/expander_state.h"

namespace {

// n in decimal, without leading zeros or blanks.
Text Decimal(unsigned n) {
  char digits[12];
  size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  return Text(digits + at, sizeof digits - at);
}

}  // namespace

Text CallObject(const Text& text) {
  size_t dot = text.Find('.');
  if (dot == Text::npos) return Text();
  return text.Sub(0, dot);
}

// Scans from the end; a ")" stops collecting until its "(" is passed, so the argument
// list does not count, and the first "." met while collecting ends the method part.
Text CallMethod(const Text& text) {
  Text result;
  bool collecting = true;
  size_t i = text.size();  // 1-based position of the character looked at
  while (i >= 1) {
    if (text[i - 1] == ')') collecting = false;
    if (text[i - 1] == '(') {
      collecting = true;
      --i;
      if (i == 0) return Text();
    }
    if (collecting) {
      if (text[i - 1] == '.') return result;
      result.Prepend(text[i - 1]);
    }
    --i;
  }
  return Text();
}

// Scans from the end: collecting starts at a ")" and the nearest "(" in front ends it.
Text CallArguments(const Text& text) {
  Text result;
  bool collecting = false;
  size_t i = text.size();
  while (i >= 1) {
    if (text[i - 1] == ')') {
      collecting = true;
      --i;
      if (i == 0) return Text();
    }
    if (text[i - 1] == '(') return result;
    if (collecting) result.Prepend(text[i - 1]);
    --i;
  }
  return Text();
}

void SplitArguments(const Text& text, LineList* list) {
  unsigned n = 1;
  size_t value_start = 0;  // the current value is the text from here to the next ","
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ',') continue;
    Add(list, Decimal(n));
    Add(list, text.Sub(value_start, i - value_start));
    value_start = i + 1;
    ++n;
  }
  if (!text.empty()) {
    Add(list, Decimal(n));
    Add(list, text.Sub(value_start));
  }
}

namespace {

// The default list of a header line (its key/value entries), split once per distinct
// header of the run: a macro used on many lines binds without splitting its header again.
const std::vector<Text>& DefaultsOf(const Text& header) {
  static std::unordered_map<std::string, std::vector<Text>> split_headers;
  auto [it, inserted] = split_headers.try_emplace(header.str());
  if (inserted) {
    LineList defaults;
    Init(&defaults);
    SplitArguments(CallArguments(header), &defaults);
    for (uint32_t i = 0; i < Count(&defaults); ++i) it->second.push_back(Get(&defaults, i));
    Done(&defaults);
  }
  return it->second;
}

}  // namespace

void BindParameters() {
  LineList* bound = &state.boundParams;
  Clear(bound);
  SplitArguments(state.argumentText, bound);

  const std::vector<Text>& defaults = DefaultsOf(state.macroBody.name);
  uint32_t a = Count(bound);
  uint32_t b = static_cast<uint32_t>(defaults.size());
  // Positions the call does not give take the default pairs whole.
  for (uint32_t i = a; i < b; ++i) Add(bound, defaults[i]);
  // Given but empty values take the default of their position.
  for (uint32_t k = 1; k < b; k += 2) {
    if (Get(bound, k).empty()) SetAt(bound, defaults[k], k);
  }
}
