// Call recognition on a cleaned working copy of a source line: control characters, the
// comment and double-quoted text outside parentheses are set aside before a "." is sought.
#include "expander/call_syntax.h"

#include "expander/expander_state.h"

namespace {

// Blank and "!" bound a call text on both sides (control characters are cleaned away).
bool IsDelimiter(unsigned char c) { return c <= 0x21; }

// The working copy that recognition looks at, SquashLine(StripComment(CleanLine(line))),
// built in one pass over the line; the line itself stays as it is.
Text WorkingCopy(const Text& line) {
  Text result;
  bool cleaned_any = false;  // CleanLine has kept a byte: later blanks are not leading
  bool outside_quotes = true;
  bool in_parentheses = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (static_cast<unsigned char>(c) < 0x20) continue;
    if (c == ' ' && !cleaned_any) continue;
    cleaned_any = true;
    if (c == ';') break;
    if (c == '"') outside_quotes = !outside_quotes;
    if (c == '(') in_parentheses = true;
    if (c == ')') in_parentheses = false;
    if (in_parentheses || outside_quotes) result += c;
  }
  return result;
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
  Text work = WorkingCopy(line);
  size_t dot = work.Find('.');
  if (dot == Text::npos) return Text();

  size_t begin = dot;
  while (begin > 0 && !IsDelimiter(work.Byte(begin - 1))) --begin;

  size_t end = dot + 1;  // one past the call name
  while (end < work.size() && !IsDelimiter(work.Byte(end)) && work[end] != '(') ++end;

  size_t call_end = end;  // one past the call text
  if (end < work.size() && work[end] == '(') {
    size_t close = work.Find(')', end + 1);
    call_end = close == Text::npos ? work.size() : close + 1;
  }

  state.callText = work.Sub(begin, call_end - begin);
  state.callName = work.Sub(begin, end - begin);
  return state.callText;
}
