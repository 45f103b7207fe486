// Text lines by the DOS rules, cut from the read buffer: one search over the buffer finds
// every CR, LF and Ctrl-Z, and each line is copied straight out of it.
#include "common/text_file.h"

#include <bit>
#include <cstring>
#include <string>

#include "common/options.h"
#include "common/report.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCtrlZ = 0x1A;
constexpr size_t kBlock = 64;

// Bit i set when byte i of the 64 at p is a CR, a LF or a Ctrl-Z.
uint64_t BlockMask(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                               _mm_cmpeq_epi8(v, z));
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * k);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (size_t i = 0; i < kBlock; ++i)
    mask |= static_cast<uint64_t>(p[i] == kCr || p[i] == kLf || p[i] == kCtrlZ) << i;
  return mask;
#endif
}

// The block of the buffer that starts at scanAt, of which n bytes are filled.
uint64_t MaskAt(const unsigned char* p, size_t n) {
  if (n >= kBlock) return BlockMask(p);
  unsigned char tail[kBlock] = {};  // a zero byte never matters
  std::memcpy(tail, p, n);
  return BlockMask(tail);
}

void StartScan(TextReader* r) {
  r->scanAt = r->file->begin;
  r->scanMask = MaskAt(r->file->buffer + r->scanAt, r->file->end - r->scanAt);
}

// Refills the used-up buffer and starts its search; false at the end of the file.
bool Refill(TextReader* r) {
  if (!DosRefill(r->file)) return false;
  StartScan(r);
  return true;
}

// Makes sure a byte is there to read; false at the end of the file.
inline bool Fill(TextReader* r) { return r->file->begin < r->file->end || Refill(r); }

// The next byte at or after begin that matters to lines, or end when the buffer holds none.
inline size_t NextLineByte(TextReader* r) {
  while (r->scanMask == 0) {
    r->scanAt += kBlock;
    if (r->scanAt >= r->file->end) return r->file->end;
    r->scanMask = MaskAt(r->file->buffer + r->scanAt, r->file->end - r->scanAt);
    // A LF after a CR at the end of the block before has been read with it.
    if (r->file->begin > r->scanAt) r->scanMask &= ~uint64_t{0} << (r->file->begin - r->scanAt);
  }
  return r->scanAt + static_cast<size_t>(std::countr_zero(r->scanMask));
}

// The byte at, the first that matters at or after begin, is read (with those before it):
// its bit is the lowest left in the mask, or it lies past the block, which is then used up.
inline void PassFound(TextReader* r, size_t at) {
  r->file->begin = at + 1;
  r->scanMask &= r->scanMask - 1;
}

void Warn(TextReader* r, MessageId id) {
  Message m;
  m.kind = MessageKind::kWarning;
  m.id = id;
  m.file = r->file->path.empty() ? std::string("<stdin>") : r->file->path;
  m.line = r->line;
  Report(m);
}

}  // namespace

void TextStart(TextReader* reader, DosFile* file) {
  *reader = TextReader();
  reader->file = file;
  reader->lfEndsLine = LfEndsLines();
  if (file->begin < file->end) StartScan(reader);
}

bool TextEnded(TextReader* reader) {
  return !Fill(reader) || reader->file->buffer[reader->file->begin] == kCtrlZ;
}

size_t ReadTextLineInto(TextReader* r, char* bytes, bool* cut_out) {
  if (cut_out) *cut_out = false;
  if (TextEnded(r)) return 0;
  ++r->line;
  size_t length = 0;
  bool cut = false;
  for (;;) {
    const unsigned char* buffer = r->file->buffer;
    size_t begin = r->file->begin;
    size_t at = NextLineByte(r);
    size_t n = at - begin;
    if (n > Text::kMax - length) {  // the rest of a long line is skipped
      n = Text::kMax - length;
      cut = true;
    }
    std::memcpy(bytes + length, buffer + begin, n);
    length += n;
    if (at == r->file->end) {  // the line goes on in the next buffer, if any
      r->file->begin = at;
      if (!Refill(r)) break;
      continue;
    }
    unsigned char c = buffer[at];
    if (c == kCr) {  // one LF after it belongs to the line end
      PassFound(r, at);
      if (Fill(r) && r->file->buffer[r->file->begin] == kLf) PassFound(r, r->file->begin);
      break;
    }
    if (c == kCtrlZ) {  // it ends the text, unconsumed
      r->file->begin = at;
      break;
    }
    PassFound(r, at);  // a LF alone
    if (r->lfEndsLine) break;
    if (!r->lfWarned) {
      r->lfWarned = true;
      Warn(r, MessageId::kLoneLineFeed);
    }
    if (length < Text::kMax) {
      bytes[length++] = static_cast<char>(kLf);  // an ordinary byte of the line
    } else {
      cut = true;
    }
  }
  if (cut) Warn(r, MessageId::kLineCut);
  if (cut_out) *cut_out = cut;
  return length;
}

Text ReadTextLine(TextReader* reader) {
  char bytes[Text::kMax];
  size_t length = ReadTextLineInto(reader, bytes);
  return Text(bytes, length);
}

void WriteTextLine(DosFile* file, const Text& line) {
  char bytes[Text::kMax + 2];
  std::memcpy(bytes, line.data(), line.size());
  bytes[line.size()] = '\r';
  bytes[line.size() + 1] = '\n';
  DosWrite(file, bytes, line.size() + 2);
}
