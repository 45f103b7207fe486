// Data declarations: 'value:byte', 'value:word' and 'value:string' lines rewritten as
// "db " and "dw " lines. The line is taken exactly as read: nothing is cleaned first.
#include "expander/declarations.h"

#include <string_view>

#include "expander/expander_state.h"

Text DeclaredType(const Text& line) {
  size_t colon = line.Find(':');
  if (colon == Text::npos) return Text();
  state.colonPos = static_cast<uint16_t>(colon + 1);
  size_t end = colon + 1;
  while (end < line.size() && line.Byte(end) >= 0x41) ++end;  // letters, "[", "_", upper half
  return line.Sub(colon + 1, end - colon - 1);
}

Text SplitDeclaration(const Text& line) {
  size_t colon = state.colonPos;  // 1-based position of the ":"
  if (colon > line.size() + 1) colon = line.size() + 1;  // stays within the line
  if (colon == 0) {  // no ":" found on this line: nothing in front of it
    state.declPrefix.clear();
    return Text();
  }
  size_t k = colon;  // 1-based; 0 is the start of the line
  bool in_quotes = false;
  while (--k > 0) {
    unsigned char c = line.Byte(k - 1);
    if (c == '"') in_quotes = !in_quotes;
    if (in_quotes) continue;
    if (c <= 0x20) break;  // the blank or control character stays in the prefix
  }
  state.declPrefix = line.Sub(0, k);
  return line.Sub(k, colon - 1 - k);
}

bool ConvertDeclaration(const Text& line, LineList* output) {
  Text type = DeclaredType(line);
  bool is_string = type == Text("string");
  if (!is_string && type != Text("byte") && type != Text("word")) return false;
  Text value = SplitDeclaration(line);
  Text converted = state.declPrefix;
  converted.Append(std::string_view(type == Text("word") ? "dw " : "db "));
  converted.Append(value);
  if (is_string) converted.Append(",0");
  Add(output, converted);
  return true;
}
