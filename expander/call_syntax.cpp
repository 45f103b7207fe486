// Call recognition on a cleaned working copy of a source line: control characters, the
// comment and double-quoted text outside parentheses are set aside before a "." is sought.
#include "expander/call_syntax.h"

#include <cstring>

#include "expander/expander_state.h"

namespace {

// Blank and "!" bound a call text on both sides (control characters are cleaned away).
bool IsDelimiter(unsigned char c) { return c <= 0x21; }

// The working copy that recognition looks at, SquashLine(StripComment(CleanLine(line))).
// Most lines hold no control character and no double quote: then the working copy is a
// stretch of the line itself and *copy points into it. Otherwise it is built into work
// (room for 255 bytes). Returns its length. The line itself stays as it is.
size_t WorkingCopy(const Text& line, char* work, const char** copy) {
  const char* bytes = line.data();
  size_t n = line.size();
  const void* semicolon = std::memchr(bytes, ';', n);
  size_t stop = semicolon ? static_cast<size_t>(static_cast<const char*>(semicolon) - bytes) : n;
  bool plain = std::memchr(bytes, '"', stop) == nullptr;
  for (size_t i = 0; i < stop && plain; ++i) plain = static_cast<unsigned char>(bytes[i]) >= 0x20;
  if (plain) {
    size_t first = 0;
    while (first < stop && bytes[first] == ' ') ++first;
    *copy = bytes + first;
    return stop - first;
  }
  Text full = SquashLine(StripComment(CleanLine(line)));
  std::memcpy(work, full.data(), full.size());
  *copy = work;
  return full.size();
}

}  // namespace

Text CleanLine(const Text& line) {
  Text result;
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = line.Byte(i);
    if (c < 0x20) continue;  // removed, not blanked: 'start:<tab>x' becomes 'start:x'
    if (c == ' ' && result.empty()) continue;
    result += static_cast<char>(c);
  }
  return result;
}

Text StripComment(const Text& line) {
  size_t semicolon = line.Find(';');
  return semicolon == Text::npos ? line : line.Sub(0, semicolon);
}

Text SquashLine(const Text& line) {
  bool outside_quotes = true;
  bool in_parentheses = false;
  Text result;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') outside_quotes = !outside_quotes;
    if (c == '(') in_parentheses = true;
    if (c == ')') in_parentheses = false;
    if (in_parentheses || outside_quotes) result += c;
  }
  return result;
}

Text ParseCall(const Text& line) {
  // The working copy keeps a subset of the line's bytes: a line without "." holds no call.
  if (line.Find('.') == Text::npos) return Text();
  char buffer[Text::kMax];
  const char* work = nullptr;
  size_t size = WorkingCopy(line, buffer, &work);
  const char* found = static_cast<const char*>(std::memchr(work, '.', size));
  if (!found) return Text();
  size_t dot = static_cast<size_t>(found - work);

  size_t begin = dot;
  while (begin > 0 && !IsDelimiter(static_cast<unsigned char>(work[begin - 1]))) --begin;

  size_t end = dot + 1;  // one past the call name
  while (end < size && !IsDelimiter(static_cast<unsigned char>(work[end])) && work[end] != '(')
    ++end;

  size_t call_end = end;  // one past the call text
  if (end < size && work[end] == '(') {
    const void* close = std::memchr(work + end + 1, ')', size - end - 1);
    call_end = close ? static_cast<size_t>(static_cast<const char*>(close) - work) + 1 : size;
  }

  state.callText.Assign(work + begin, call_end - begin);
  state.callName.Assign(work + begin, end - begin);
  return state.callText;
}
