// Call recognition on a cleaned working copy of a source line: control characters, the
// comment and double-quoted text outside parentheses are set aside before a "." is sought.
#include "expander/call_syntax.h"

#include <cstdint>
#include <cstring>

#include "expander/line_storage.h"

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
  for (; i < n; ++i)
    if (static_cast<unsigned char>(bytes[i]) < 0x20) return true;
  return false;
}

// The three cleaning steps over bytes; each writes at most n bytes to out (which may be
// in), returning how many.
size_t CleanBytes(const char* in, size_t n, char* out) {
  // Control characters are removed, not blanked ('start:<tab>x' becomes 'start:x'), so
  // every blank and control character in front of the first other byte goes.
  size_t first = 0;
  while (first < n && static_cast<unsigned char>(in[first]) <= 0x20) ++first;
  if (!HasControlCharacter(in + first, n - first)) {
    std::memmove(out, in + first, n - first);
    return n - first;
  }
  size_t length = 0;
  for (size_t i = first; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c >= 0x20) out[length++] = static_cast<char>(c);
  }
  return length;
}

size_t StripCommentBytes(const char* in, size_t n) {
  const void* semicolon = std::memchr(in, ';', n);
  return semicolon ? static_cast<size_t>(static_cast<const char*>(semicolon) - in) : n;
}

size_t SquashBytes(const char* in, size_t n, char* out) {
  if (!std::memchr(in, '"', n)) {  // only a double quote sets text aside
    std::memmove(out, in, n);
    return n;
  }
  bool outside_quotes = true;
  bool in_parentheses = false;
  size_t length = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = in[i];
    if (c == '"') outside_quotes = !outside_quotes;
    if (c == '(') in_parentheses = true;
    if (c == ')') in_parentheses = false;
    if (in_parentheses || outside_quotes) out[length++] = c;
  }
  return length;
}

Text FromBuffer(const char* bytes, size_t n) { return Text(bytes, n); }

}  // namespace

Text CleanLine(const Text& line) {
  char out[Text::kMax];
  return FromBuffer(out, CleanBytes(line.data(), line.size(), out));
}

Text StripComment(const Text& line) {
  return Text(line.data(), StripCommentBytes(line.data(), line.size()));
}

Text SquashLine(const Text& line) {
  char out[Text::kMax];
  return FromBuffer(out, SquashBytes(line.data(), line.size(), out));
}

bool RecogniseCall(const char* line, size_t n, char* work, CallSpan* span) {
  // The working copy keeps a subset of the line's bytes: a line without "." holds no call.
  if (!std::memchr(line, '.', n)) return false;
  size_t size = CleanBytes(line, n, work);
  size = StripCommentBytes(work, size);
  size = SquashBytes(work, size, work);
  const char* found = static_cast<const char*>(std::memchr(work, '.', size));
  if (!found) return false;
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
  span->text = work + begin;
  span->length = call_end - begin;
  span->nameLength = end - begin;
  return true;
}

Text ParseCall(const Text& line) {
  char work[Text::kMax];
  CallSpan span;
  if (!RecogniseCall(line.data(), line.size(), work, &span)) return Text();
  state.callText.Assign(span.text, span.length);
  state.callName.Assign(span.text, span.nameLength);
  return state.callText;
}

void CollectCalls(LineList* source, LineList* result, RecognisedCalls* calls) {
  if (calls) {
    calls->calls.clear();
    calls->bytes.clear();
  }
  char work[Text::kMax];
  CallSpan span;
  CallSpan last{nullptr, 0, 0};
  char last_text[Text::kMax];
  uint32_t index = 0;
  for (LineNode* node = source->head; node; node = node->next, ++index) {
    if (node->kind == kPlainLine) continue;  // a pass found no call in these bytes
    if (!RecogniseCall(LineBytes(node), node->length, work, &span)) continue;
    AddBytes(result, span.text, span.nameLength);
    if (calls) {
      calls->calls.push_back(RecognisedCall{index, static_cast<uint32_t>(calls->bytes.size()),
                                            static_cast<uint8_t>(span.length),
                                            static_cast<uint8_t>(span.nameLength)});
      calls->bytes.append(span.text, span.length);
    }
    last = span;
    std::memcpy(last_text, span.text, span.length);
  }
  if (calls) calls->lineCount = index;
  if (last.text) {
    state.callText.Assign(last_text, last.length);
    state.callName.Assign(last_text, last.nameLength);
  }
}
