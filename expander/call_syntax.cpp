// Call recognition on a cleaned working copy of a source line: control characters, the
// comment and double-quoted text outside parentheses are set aside before a "." is sought.
#include "expander/call_syntax.h"

#include <cstdint>
#include <cstring>


namespace {

// Blank and "!" bound a call text on both sides (control characters are cleaned away).
bool IsDelimiter(unsigned char c) { return c <= 0x21; }

// True when one of the n bytes is a control character (below 0x20); eight at a time.
bool HasControlCharacter(const char* bytes, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if ((word - kOnes * 0x20) & ~word & kHighs) return true;  // some byte below 0x20
  }
  if (n >= 8 && i < n) {  // the last eight bytes, overlapping the words before
    uint64_t word;
    std::memcpy(&word, bytes + n - 8, 8);
    return ((word - kOnes * 0x20) & ~word & kHighs) != 0;
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(bytes[i]) < 0x20) return true;
  return false;
}

// A stretch of bytes: a working copy, or a step's result.
struct Bytes {
  const char* data;
  size_t size;
};

// The three cleaning steps. Each gives its result as a stretch of its input when it only
// cuts the input, and otherwise builds it in out (room for 255 bytes, which may hold the
// input).
Bytes CleanBytes(Bytes in, char* out) {
  // Control characters are removed, not blanked ('start:<tab>x' becomes 'start:x'), so
  // every blank and control character in front of the first other byte goes.
  size_t first = 0;
  constexpr uint64_t kBlanks = 0x2020202020202020u;
  for (uint64_t word; first + 8 <= in.size; first += 8) {  // indentation, eight at a time
    std::memcpy(&word, in.data + first, 8);
    if (word != kBlanks) break;
  }
  while (first < in.size && static_cast<unsigned char>(in.data[first]) <= 0x20) ++first;
  if (!HasControlCharacter(in.data + first, in.size - first))
    return Bytes{in.data + first, in.size - first};
  size_t length = 0;
  for (size_t i = first; i < in.size; ++i) {
    unsigned char c = static_cast<unsigned char>(in.data[i]);
    if (c >= 0x20) out[length++] = static_cast<char>(c);
  }
  return Bytes{out, length};
}

Bytes StripCommentBytes(Bytes in) {
  const void* semicolon = std::memchr(in.data, ';', in.size);
  if (semicolon) in.size = static_cast<size_t>(static_cast<const char*>(semicolon) - in.data);
  return in;
}

Bytes SquashBytes(Bytes in, char* out) {
  if (!std::memchr(in.data, '"', in.size)) return in;  // only a double quote sets text aside
  bool outside_quotes = true;
  bool in_parentheses = false;
  size_t length = 0;
  for (size_t i = 0; i < in.size; ++i) {
    char c = in.data[i];
    if (c == '"') outside_quotes = !outside_quotes;
    if (c == '(') in_parentheses = true;
    if (c == ')') in_parentheses = false;
    if (in_parentheses || outside_quotes) out[length++] = c;
  }
  return Bytes{out, length};
}

}  // namespace

bool RecogniseCall(const char* line, size_t n, char* work, CallSpan* span) {
  // The working copy keeps a subset of the line's bytes: a line without "." holds no call.
  const char* line_dot = static_cast<const char*>(std::memchr(line, '.', n));
  if (!line_dot) return false;
  Bytes copy = SquashBytes(StripCommentBytes(CleanBytes(Bytes{line, n}, work)), work);
  const char* text = copy.data;
  size_t size = copy.size;
  // A copy that is a stretch of the line begins behind no "." of it (the blanks and control
  // characters in front are no "."), so its first "." is the line's, if the stretch holds it.
  const char* found = text >= line && text < line + n
                          ? (line_dot < text + size ? line_dot : nullptr)
                          : static_cast<const char*>(std::memchr(text, '.', size));
  if (!found) return false;
  size_t dot = static_cast<size_t>(found - text);

  size_t begin = dot;
  while (begin > 0 && !IsDelimiter(static_cast<unsigned char>(text[begin - 1]))) --begin;

  size_t end = dot + 1;  // one past the call name
  while (end < size && !IsDelimiter(static_cast<unsigned char>(text[end])) && text[end] != '(')
    ++end;

  size_t call_end = end;  // one past the call text
  if (end < size && text[end] == '(') {
    const void* close = std::memchr(text + end + 1, ')', size - end - 1);
    call_end = close ? static_cast<size_t>(static_cast<const char*>(close) - text) + 1 : size;
  }
  span->text = text + begin;
  span->length = call_end - begin;
  span->nameLength = end - begin;
  return true;
}

void CollectCalls(LineList* source, LineList* result, RecognisedCalls* calls) {
  if (calls) {
    calls->calls.clear();
    calls->bytes.clear();
    calls->calls.reserve(Count(source));  // grown once: memory a collection only touches
  }
  char work[Text::kMax];
  CallSpan span;
  uint32_t index = 0;
  for (LineNode* node = source->head; node; node = node->next, ++index) {
    if (node->kind != kUnclassified) continue;  // known to hold no call
    if (!RecogniseCall(LineBytes(node), node->length, work, &span)) continue;
    AddBytes(result, span.text, span.nameLength, node->origin);
    if (calls) {
      RecognisedCall call{index, 0, static_cast<uint8_t>(span.length),
                          static_cast<uint8_t>(span.nameLength)};
      const char* bytes = LineBytes(node);
      if (span.text >= bytes && span.text < bytes + node->length) {
        call.at = RecognisedCall::kInLine | static_cast<uint32_t>(span.text - bytes);
      } else {
        call.at = static_cast<uint32_t>(calls->bytes.size());
        calls->bytes.append(span.text, span.length);
      }
      calls->calls.push_back(call);
    }
  }
  if (calls) calls->lineCount = index;
}
