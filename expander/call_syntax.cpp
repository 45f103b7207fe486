// Call recognition on a cleaned working copy of a source line: control characters, the
// comment and double-quoted text outside parentheses are set aside before a "." is sought.
//
// The bytes recognition looks at are found sixteen at a time and visited once, in order.
// They are read in the line itself, where the working copy is a stretch of it, until one
// is a byte that cleaning would change (a control character behind the first printable
// byte, a double quote); the working copy is then built and read the same way.
#include "expander/call_syntax.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

// Bytes a scan reads sixteen at a time: size of them count, readable can be read.
struct Stretch {
  const char* bytes;
  size_t size;
  size_t readable;  // at least 16 (a short stretch is read from a padded copy)
};

// The stretch of n bytes (fewer than sixteen) copied into padded (32 bytes), behind them
// a byte that no scan stops at.
Stretch ReadableStretch(const char* bytes, size_t n, char* padded) {
  std::memset(padded, 'A', 32);
  CopyBytes(padded, bytes, n);
  return Stretch{padded, n, 32};
}

// The bytes of s from at on (sixteen, or the fewer left) as bits, one per byte that
// `marks` sets (it gives 0xFF for each of sixteen bytes).
template <typename Marks>
uint32_t MarkedBits(const Stretch& s, size_t at, Marks marks) {
  // Fewer than sixteen readable bytes left: the last sixteen, those in front of at dropped.
  size_t load = at + 16 <= s.readable ? at : s.readable - 16;
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.bytes + load));
  return static_cast<uint32_t>(_mm_movemask_epi8(marks(v))) >> (at - load);
}

// The first printable byte (above 0x20) of s, or s.size.
size_t FirstPrintable(const Stretch& s) {
  auto printable = [](__m128i v) {
    return _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x21)), v);
  };
  for (size_t at = 0; at < s.size; at += 16) {
    uint32_t bits = MarkedBits(s, at, printable);
    if (bits) return at + static_cast<size_t>(__builtin_ctz(bits));
  }
  return s.size;
}

// The bytes recognition looks at: delimiters (blank and "!", and control characters,
// which cleaning removes), ".", "(", ")", ";" and '"'. Every other byte is part of
// whatever stretch it stands in.
__m128i Significant(__m128i v) {
  auto equal = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  __m128i delimiter = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x21)), v);
  __m128i parenthesis = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(')'));
  return _mm_or_si128(_mm_or_si128(delimiter, parenthesis),
                      _mm_or_si128(_mm_or_si128(equal('.'), equal(';')), equal('"')));
}

// The significant bytes of a stretch, in order, from its first printable byte.
struct SignificantBytes {
  const Stretch& s;
  size_t at;      // the sixteen bytes whose bits are left
  uint32_t bits;  // of the significant bytes among them not yet visited

  explicit SignificantBytes(const Stretch& stretch, size_t from)
      : s(stretch), at(from), bits(from < stretch.size ? MarkedBits(stretch, from, Significant) : 0) {}
  // The position of the next one, or s.size when there is none.
  size_t Next() {
    while (!bits) {
      at += 16;
      if (at >= s.size) return s.size;
      bits = MarkedBits(s, at, Significant);
    }
    size_t p = at + static_cast<size_t>(__builtin_ctz(bits));
    bits &= bits - 1;
    return p;  // no bit stands behind s.size: the bytes read there are no text's
  }
};

enum class Verdict { kNoCall, kCall, kCopyNeeded };

// The call text [begin, call_end) of text, its name [begin, name_end), as span.
Verdict Found(const char* text, size_t begin, size_t name_end, size_t call_end,
              CallSpan* span) {
  span->text = text + begin;
  span->length = call_end - begin;
  span->nameLength = name_end - begin;
  return Verdict::kCall;
}

// Recognises the call in a working copy, or in a line that is one from its first
// printable byte to its first ";" as long as recognition meets no control character or
// double quote there (quotes_count: they give kCopyNeeded; in a working copy they are
// ordinary bytes). Each significant byte is looked at once, in order: in front of the
// first ".", in the call name behind it, in the argument list behind the "(" that ends
// the name. The working copy ends in front of the first ";".
template <bool quotes_count>
Verdict RecogniseIn(const Stretch& s, CallSpan* span) {
  const char* text = s.bytes;
  constexpr int set_aside_quote = quotes_count ? '"' : -1;
  size_t begin = FirstPrintable(s);  // the blanks and control characters in front go
  SignificantBytes bytes(s, begin);
  size_t p;
  unsigned char c;
  for (;;) {  // the call text begins behind the last delimiter in front of the "."
    p = bytes.Next();
    if (p == s.size) return Verdict::kNoCall;
    c = static_cast<unsigned char>(text[p]);
    if (c == '.') break;
    if (c <= 0x21) {
      if (c < 0x20) return Verdict::kCopyNeeded;
      begin = p + 1;
    } else if (c == ';') {
      return Verdict::kNoCall;
    } else if (c == set_aside_quote) {
      return Verdict::kCopyNeeded;
    }
  }
  for (;;) {  // the name ends at a delimiter or a "("
    p = bytes.Next();
    if (p == s.size) return Found(text, begin, p, p, span);
    c = static_cast<unsigned char>(text[p]);
    if (c == '(') break;
    if (c < 0x20 || c == set_aside_quote) return Verdict::kCopyNeeded;
    if (c <= 0x21 || c == ';') return Found(text, begin, p, p, span);
  }
  size_t end = p;
  for (;;) {  // the first ")" closes the argument list
    p = bytes.Next();
    if (p == s.size) return Found(text, begin, end, p, span);
    c = static_cast<unsigned char>(text[p]);
    if (c == ')') return Found(text, begin, end, p + 1, span);
    if (c < 0x20 || c == set_aside_quote) return Verdict::kCopyNeeded;
    if (c == ';') return Found(text, begin, end, p, span);
  }
}

// The working copy of the line of n bytes in out (room for n bytes), its length returned:
// control characters removed, not blanked ('start:<tab>x' becomes 'start:x'), the blanks in
// front removed, the comment from the first ";" cut, double-quoted text outside
// parentheses set aside (the opening quote and what it encloses go, the closing one
// stays; a "(" opens a stretch even between quotes and the first ")" ends it).
size_t BuildWorkingCopy(const char* line, size_t n, char* out) {
  const void* semicolon = std::memchr(line, ';', n);
  if (semicolon) n = static_cast<size_t>(static_cast<const char*>(semicolon) - line);
  size_t i = 0;
  while (i < n && static_cast<unsigned char>(line[i]) <= 0x20) ++i;
  bool outside_quotes = true;
  bool in_parentheses = false;
  size_t length = 0;
  for (; i < n; ++i) {
    char c = line[i];
    if (static_cast<unsigned char>(c) < 0x20) continue;
    if (c == '"') outside_quotes = !outside_quotes;
    if (c == '(') in_parentheses = true;
    if (c == ')') in_parentheses = false;
    if (in_parentheses || outside_quotes) out[length++] = c;
  }
  return length;
}

// RecogniseIn on n bytes, read from a padded copy when they are fewer than sixteen.
template <bool quotes_count>
Verdict RecogniseInBytes(const char* bytes, size_t n, CallSpan* span) {
  char padded[32];
  Stretch s = n >= 16 ? Stretch{bytes, n, n} : ReadableStretch(bytes, n, padded);
  Verdict verdict = RecogniseIn<quotes_count>(s, span);
  if (verdict == Verdict::kCall) span->text = bytes + (span->text - s.bytes);
  return verdict;
}

// The recognition of a line whose working copy is no stretch of it: the copy is built in
// work. Kept out of the common path.
[[gnu::noinline]] Verdict RecogniseInWorkingCopy(const char* line, size_t n, char* work,
                                                 CallSpan* span) {
  return RecogniseInBytes<false>(work, BuildWorkingCopy(line, n, work), span);
}

}  // namespace

bool RecogniseCall(const char* line, size_t n, char* work, CallSpan* span) {
  Verdict verdict = RecogniseInBytes<true>(line, n, span);
  if (verdict == Verdict::kCopyNeeded) verdict = RecogniseInWorkingCopy(line, n, work, span);
  return verdict == Verdict::kCall;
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
      const char* bytes = LineBytes(node);
      uint32_t at;
      if (span.text >= bytes && span.text < bytes + node->length) {
        at = RecognisedCall::kInLine | static_cast<uint32_t>(span.text - bytes);
      } else {
        at = static_cast<uint32_t>(calls->bytes.size());
        calls->bytes.append(span.text, span.length);
      }
      // Stored field by field where it stays: a record built aside and copied in whole
      // is read back in wider pieces than it was written, which stalls the store.
      RecognisedCall& call = calls->calls.emplace_back();
      call.line = index;
      call.at = at;
      call.length = static_cast<uint8_t>(span.length);
      call.nameLength = static_cast<uint8_t>(span.nameLength);
    }
  }
  if (calls) calls->lineCount = index;
}
