// Text lines by the DOS rules, cut from the read buffer: one search over the buffer finds
// every CR, LF and Ctrl-Z, and the lines are handed out as views of it, a buffer at a time.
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
  // A LF (0x0A) and a Ctrl-Z (0x1A) are the bytes that read 0x1A with bit 4 set.
  const __m128i bit4 = _mm_set1_epi8(0x10);
  const __m128i z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(_mm_or_si128(v, bit4), z));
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

// The search of one buffer: the block at `at` and its bytes that matter, not yet passed.
struct Scan {
  const unsigned char* buffer;
  size_t end;  // bytes in the buffer
  size_t at;
  uint64_t mask;
};

Scan ScanOf(const TextReader* r) {
  return Scan{r->file->buffer, r->file->end, r->scanAt, r->scanMask};
}

void Keep(TextReader* r, const Scan& s, size_t begin) {
  r->file->begin = begin;
  r->scanAt = s.at;
  r->scanMask = s.mask;
}

// The search starts over at begin.
void ScanFrom(Scan* s, size_t begin) {
  s->at = begin;
  s->mask = MaskAt(s->buffer + begin, s->end - begin);
}

void StartScan(TextReader* r) {
  Scan s = ScanOf(r);
  ScanFrom(&s, r->file->begin);
  Keep(r, s, r->file->begin);
}

// Refills the used-up buffer and starts its search; false at the end of the file.
bool Refill(TextReader* r) {
  if (!DosRefill(r->file)) return false;
  StartScan(r);
  return true;
}

// Makes sure a byte is there to read; false at the end of the file.
inline bool Fill(TextReader* r) { return r->file->begin < r->file->end || Refill(r); }

// Passes the next byte that matters at or after begin and returns where it is, or the
// buffer's end when none is left in it.
inline size_t PassNext(Scan* s, size_t begin) {
  while (s->mask == 0) {
    s->at += kBlock;
    if (s->at >= s->end) return s->end;
    s->mask = MaskAt(s->buffer + s->at, s->end - s->at);
    // A LF after a CR at the end of the block before has been read with it.
    if (begin > s->at) s->mask &= ~uint64_t{0} << (begin - s->at);
  }
  size_t at = s->at + static_cast<size_t>(std::countr_zero(s->mask));
  s->mask &= s->mask - 1;
  return at;
}

// The mask without the bit of the LF after a CR, the CR's bit (the lowest) just passed: the
// LF's is the lowest now, or, when the CR's was the block's last bit, none is left and the
// LF's in the next block is passed as that block is searched.
inline uint64_t PassLfAfterCr(uint64_t mask) { return mask & (mask - 1); }

// Where the line from begin ends: the CR, Ctrl-Z or (with --lf) LF that ends it, or the
// buffer's end when it runs on. *lone tells whether a LF alone was passed in the line.
inline size_t FindLineEnd(Scan* s, size_t begin, bool lf_ends_line, bool* lone) {
  for (;;) {
    size_t at = PassNext(s, begin);
    if (at == s->end || s->buffer[at] != kLf || lf_ends_line) return at;
    *lone = true;  // an ordinary byte of the line
  }
}

// Takes the line end at `at` (found by FindLineEnd, not the buffer's end) and returns where
// the next line begins: one LF after a CR belongs to the line end; a Ctrl-Z is not taken.
inline size_t TakeLineEnd(Scan* s, size_t at, bool* cr_last) {
  unsigned char c = s->buffer[at];
  if (c == kCtrlZ) {
    s->mask |= uint64_t{1} << (at - s->at);  // still to meet
    return at;
  }
  size_t next = at + 1;
  if (c != kCr) return next;
  if (next == s->end) {
    *cr_last = true;
  } else if (s->buffer[next] == kLf) {
    ++next;
    s->mask = PassLfAfterCr(s->mask);
  }
  return next;
}

// A LF first in the buffer after a CR that ended the one before belongs to that line end.
void TakeLfAfterCr(TextReader* r) {
  if (!r->crLast) return;
  r->crLast = false;
  if (!Fill(r) || r->file->buffer[r->file->begin] != kLf) return;
  Scan s = ScanOf(r);
  PassNext(&s, r->file->begin);
  Keep(r, s, r->file->begin + 1);
}

void ReportLine(TextReader* r, MessageId id) {
  Message m;
  m.kind = MessageKind::kWarning;
  m.id = id;
  m.file = r->file->path.empty() ? std::string("<stdin>") : r->file->path;
  m.line = r->line;
  Report(m);
}

// Warns of what the rules hid in the line just handed out: its first LF alone, its cut.
void Warn(TextReader* r, bool lone, bool cut) {
  if (lone && !r->lfWarned) {
    r->lfWarned = true;
    ReportLine(r, MessageId::kLoneLineFeed);
  }
  if (cut) ReportLine(r, MessageId::kLineCut);
}

// Reads the line that starts at the buffer's begin and runs past its end into the reader's
// room, refilling as it goes; the last line of a file needs no line end.
TextLineView ReadAcrossRefills(TextReader* r) {
  size_t length = 0;
  bool cut = false, lone = false;
  for (;;) {
    Scan s = ScanOf(r);
    size_t begin = r->file->begin;
    size_t at = FindLineEnd(&s, begin, r->lfEndsLine, &lone);
    size_t n = at - begin;
    if (n > Text::kMax - length) {  // the rest of a long line is skipped
      n = Text::kMax - length;
      cut = true;
    }
    std::memcpy(r->room + length, s.buffer + begin, n);
    length += n;
    if (at == s.end) {
      Keep(r, s, at);
      if (!Refill(r)) break;
      continue;
    }
    size_t next = TakeLineEnd(&s, at, &r->crLast);
    Keep(r, s, next);
    break;
  }
  ++r->line;
  Warn(r, lone, cut);
  return TextLineView{r->room, static_cast<uint8_t>(length), cut};
}

// Cuts the lines that end in the buffer from begin on into out, up to out_end and up to a
// line that ends otherwise than at a CR (or with --lf a LF): one that runs past the buffer,
// ends at a Ctrl-Z, holds a LF alone or is cut; returns where the lines stopped. Nothing
// here calls out, and it is not merged into its caller, so the loop keeps its state in
// registers: an inner loop takes the bits of one block, each a line end.
__attribute__((noinline)) TextLineView* CutPlainLines(Scan* scan, size_t* begin_at,
                                                      bool lf_ends_line, TextLineView* out,
                                                      TextLineView* out_end, bool* cr_last) {
  const unsigned char* const buffer = scan->buffer;
  const size_t end = scan->end;
  size_t block = scan->at;
  uint64_t mask = scan->mask;
  size_t begin = *begin_at;
  bool left = false;  // stopped before a line that is the caller's
  while (out != out_end) {
    while (mask != 0 && out != out_end) {
      const size_t at = block + static_cast<size_t>(std::countr_zero(mask));
      mask &= mask - 1;
      const unsigned char c = buffer[at];
      const size_t length = at - begin;
      if (length > Text::kMax || (c != kCr && (c != kLf || !lf_ends_line))) {
        left = true;
        break;
      }
      *out++ = TextLineView{reinterpret_cast<const char*>(buffer) + begin,
                            static_cast<uint8_t>(length), false};
      begin = at + 1;
      if (c == kCr) {
        if (begin == end) {
          *cr_last = true;
        } else if (buffer[begin] == kLf) {
          ++begin;
          mask = PassLfAfterCr(mask);
        }
      }
    }
    if (left || out == out_end) break;
    block += kBlock;
    if (block >= end) {
      left = true;  // the line runs past the buffer
      break;
    }
    mask = MaskAt(buffer + block, end - block);
    // A LF after a CR at the end of the block before has been read with it.
    if (begin > block) mask &= ~uint64_t{0} << (begin - block);
  }
  *scan = Scan{buffer, end, block, mask};
  if (left) ScanFrom(scan, begin);  // the line is left for the caller
  *begin_at = begin;
  return out;
}

}  // namespace

void TextStart(TextReader* reader, DosFile* file) {
  *reader = TextReader();
  reader->file = file;
  reader->lfEndsLine = LfEndsLines();
  if (file->begin < file->end) StartScan(reader);
}

bool TextEnded(TextReader* reader) {
  TakeLfAfterCr(reader);
  return !Fill(reader) || reader->file->buffer[reader->file->begin] == kCtrlZ;
}

size_t ReadTextLines(TextReader* r, TextLineView* lines, size_t room) {
  if (TextEnded(r)) return 0;
  Scan s = ScanOf(r);
  const bool lf_ends_line = r->lfEndsLine;
  const uint32_t first_line = r->line;
  size_t begin = r->file->begin;
  TextLineView* out = lines;
  TextLineView* const out_end = lines + room;
  // Lines that end in this buffer, up to one that warns (unless it comes first).
  for (;;) {
    out = CutPlainLines(&s, &begin, lf_ends_line, out, out_end, &r->crLast);
    if (out == out_end || begin >= s.end || s.buffer[begin] == kCtrlZ) break;
    bool lone = false;
    size_t at = FindLineEnd(&s, begin, lf_ends_line, &lone);
    size_t length = at - begin;
    bool cut = length > Text::kMax;
    if (at == s.end || ((cut || (lone && !r->lfWarned)) && out != lines)) {
      ScanFrom(&s, begin);  // the line is read again: the next reading starts with it
      break;
    }
    *out++ = TextLineView{reinterpret_cast<const char*>(s.buffer) + begin,
                          static_cast<uint8_t>(cut ? Text::kMax : length), cut};
    begin = TakeLineEnd(&s, at, &r->crLast);
    r->line = first_line + static_cast<uint32_t>(out - lines);
    Warn(r, lone, cut);
  }
  size_t count = static_cast<size_t>(out - lines);
  r->line = first_line + static_cast<uint32_t>(count);
  Keep(r, s, begin);
  if (count == 0) lines[count++] = ReadAcrossRefills(r);
  return count;
}

size_t ReadTextLineInto(TextReader* reader, char* bytes, bool* cut) {
  TextLineView line{"", 0, false};
  if (ReadTextLines(reader, &line, 1) == 1) {
    std::memcpy(bytes, line.bytes, line.length);
    TakeLfAfterCr(reader);  // a line is read with its whole line end
  }
  if (cut) *cut = line.cut;
  return line.length;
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
