// Call splitting and parameter binding: a call text cut into object, method and argument
// text, and the actual arguments bound to parameter numbers with the header's defaults.
#include "expander/call_binding.h"

#include <array>
#include <cstring>

namespace {

// A text of 255 bytes has at most 256 arguments, so parameter numbers run to 256.
constexpr size_t kMaxParameters = Text::kMax + 1;

struct Keys {
  std::array<std::array<char, 4>, kMaxParameters + 1> digits{};
  std::array<uint8_t, kMaxParameters + 1> length{};
};

constexpr Keys MakeKeys() {
  Keys keys;
  for (size_t n = 1; n <= kMaxParameters; ++n) {
    char reversed[4] = {};
    size_t k = 0;
    for (size_t v = n; v; v /= 10) reversed[k++] = static_cast<char>('0' + v % 10);
    for (size_t i = 0; i < k; ++i) keys.digits[n][i] = reversed[k - 1 - i];
    keys.length[n] = static_cast<uint8_t>(k);
  }
  return keys;
}

constexpr Keys kKeys = MakeKeys();


// Appends the pair key = value (its label room left as it is).
void Bind(std::vector<Binding>* bindings, std::string_view key, ByteView value, bool has_at,
          bool has_dot) {
  Binding& binding = bindings->emplace_back();
  binding.key = key.data();
  binding.value = value.bytes;
  binding.keyLength = static_cast<uint8_t>(key.size());
  binding.valueLength = value.length;
  binding.valueHasAt = has_at;
  binding.valueHasDot = has_dot;
}

void Bind(std::vector<Binding>* bindings, std::string_view key, ByteView value) {
  bool has_at = false;  // whether the value holds an "@", a "."
  bool has_dot = false;
  for (uint8_t i = 0; i < value.length; ++i) {
    has_at |= value.bytes[i] == '@';
    has_dot |= value.bytes[i] == '.';
  }
  Bind(bindings, key, value, has_at, has_dot);
}

}  // namespace

std::string_view ParameterKey(size_t n) {
  return std::string_view(kKeys.digits[n].data(), kKeys.length[n]);
}

size_t CallObjectLength(const char* text, size_t n) {
  const void* dot = std::memchr(text, '.', n);
  return dot ? static_cast<size_t>(static_cast<const char*>(dot) - text) : 0;
}

// Scans from the end; a ")" stops collecting until its "(" is passed, so the argument
// list does not count, and the first "." met while collecting ends the method part. The
// character in front of a passed "(" is taken as it is, whatever it is. The part is
// gathered backwards at the end of a buffer, a run of characters at a time, then moved to
// out.
size_t CallMethodInto(const char* text, size_t n, char* out) {
  char gathered[Text::kMax];
  size_t at = sizeof gathered;
  size_t i = n;  // characters left to look at: text[0, i)
  for (;;) {
    // Collecting: up to a "." (the end of the part), a ")" or a "(".
    size_t run_end = i;
    while (i > 0 && text[i - 1] != '.' && text[i - 1] != ')' && text[i - 1] != '(') --i;
    at -= run_end - i;
    CopyBytes(gathered + at, text + i, run_end - i);
    if (i == 0) return 0;
    char c = text[i - 1];
    if (c == '.') break;
    if (c == ')') {  // not collecting until the next "(" to the left
      --i;
      while (i > 0 && text[i - 1] != '(') --i;
      if (i == 0) return 0;
    }
    --i;  // past the "("
    if (i == 0) return 0;
    if (text[i - 1] == '.') break;
    --i;
    gathered[--at] = text[i];  // the character in front of the "("
  }
  CopyBytes(out, gathered + at, sizeof gathered - at);
  return sizeof gathered - at;
}

// Scans from the end: collecting starts at a ")" and the nearest "(" in front ends it.
// A ")" met while collecting is passed over, and the character in front of it is taken
// unless it is the "(".
size_t CallArgumentsInto(const char* text, size_t n, char* out) {
  size_t i = n;  // characters left to look at: text[0, i)
  while (i > 0 && text[i - 1] != ')' && text[i - 1] != '(') --i;
  if (i == 0 || text[i - 1] == '(') return 0;
  char gathered[Text::kMax];
  size_t at = sizeof gathered;
  for (;;) {
    --i;  // past the ")"
    if (i == 0) return 0;
    if (text[i - 1] == '(') break;
    size_t run_end = i;
    --i;  // the character in front of the ")" is taken whatever it is, a ")" too
    while (i > 0 && text[i - 1] != ')' && text[i - 1] != '(') --i;
    at -= run_end - i;
    CopyBytes(gathered + at, text + i, run_end - i);
    if (i == 0) return 0;
    if (text[i - 1] == '(') break;
  }
  CopyBytes(out, gathered + at, sizeof gathered - at);
  return sizeof gathered - at;
}

void SplitArgumentViews(std::string_view text, std::vector<ByteView>* arguments) {
  ForEachArgument(text, [arguments](ByteView value, ArgumentMarks) { arguments->push_back(value); });
}

// Value n is the actual argument, unless that is missing or empty and a default list
// exists: then the default of that position, when it has one.
void BindArguments(std::string_view arguments, const std::vector<ByteView>& defaults,
                   std::vector<Binding>* bindings) {
  bindings->clear();
  size_t actual = 0;
  ForEachArgument(arguments, [&actual, &defaults, bindings](ByteView value, ArgumentMarks marks) {
    if (value.length == 0 && actual < defaults.size())
      Bind(bindings, ParameterKey(actual + 1), defaults[actual]);
    else
      Bind(bindings, ParameterKey(actual + 1), value, marks.hasAt, marks.hasDot);
    ++actual;
  });
  for (size_t k = actual; k < defaults.size(); ++k)
    Bind(bindings, ParameterKey(k + 1), defaults[k]);
}
