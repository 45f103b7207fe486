// Data declarations: 'value:byte', 'value:word' and 'value:string' lines rewritten as
// "db " and "dw " lines. The line is taken exactly as read: nothing is cleaned first.
#include "expander/declarations.h"

#include <cstring>
#include <string_view>

namespace {

// The type word after the line's first ":" (letters, "[", "_", the upper half: codes from
// 0x41) and the 1-based position of that ":". False when the line holds no ":".
bool TypeWord(const char* line, size_t n, std::string_view* word, size_t* colon_position) {
  const void* found = std::memchr(line, ':', n);
  if (!found) return false;
  size_t colon = static_cast<size_t>(static_cast<const char*>(found) - line);
  *colon_position = colon + 1;
  size_t end = colon + 1;
  while (end < n && static_cast<unsigned char>(line[end]) >= 0x41) ++end;
  *word = std::string_view(line + colon + 1, end - colon - 1);
  return true;
}

// Where the value in front of the colon at 1-based position colon begins (0-based): the
// scan to the left stops at a blank or control character outside double quotes.
size_t ValueStart(const char* line, size_t colon) {
  size_t k = colon;  // 1-based; 0 is the start of the line
  bool in_quotes = false;
  while (--k > 0) {
    unsigned char c = static_cast<unsigned char>(line[k - 1]);
    if (c == '"') in_quotes = !in_quotes;
    if (in_quotes) continue;
    if (c <= 0x20) break;  // the blank or control character stays in the prefix
  }
  return k;
}

}  // namespace

bool ConvertDeclaration(const char* line, size_t n, LineOrigin origin, LineList* output) {
  std::string_view word;
  size_t colon = 0;
  if (!TypeWord(line, n, &word, &colon)) return false;
  bool is_string = word == "string";
  if (!is_string && word != "byte" && word != "word") return false;
  size_t k = ValueStart(line, colon);
  Text converted(line, k);  // what stands in front of the value
  converted.Append(std::string_view(word == "word" ? "dw " : "db "));
  converted.Append(line + k, colon - 1 - k);
  if (is_string) converted.Append(",0");
  Add(output, converted, origin);
  return true;
}
