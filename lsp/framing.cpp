// Frames of the language server protocol on a byte stream: a block of "Name: value" header
// lines ended by an empty line, whose Content-Length gives the bytes of the body after it.
#include "lsp/framing.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view kLengthName = "content-length";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != lower[i]) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Where "content-length" (any case) next stands, from `from` on; npos when nowhere. Not only
// at a line's start: the rest of a body cut short runs into the next frame's header.
size_t NextLengthHeader(std::string_view bytes, size_t from) {
  for (size_t at = from; at + kLengthName.size() <= bytes.size(); ++at)
    if (SameWord(bytes.substr(at, kLengthName.size()), kLengthName)) return at;
  return std::string_view::npos;
}

// The end of the header block that starts at from: the offset just past its empty line,
// lines ended by CR LF (a lone LF is taken too). npos when the block is not complete within
// the first kMaxHeaderBytes.
size_t HeaderBlockEnd(std::string_view bytes, size_t from) {
  size_t line_start = from;
  size_t limit = std::min(bytes.size(), from + FrameReader::kMaxHeaderBytes);
  for (size_t at = from; at < limit; ++at) {
    if (bytes[at] != '\n') continue;
    size_t line_end = at > line_start && bytes[at - 1] == '\r' ? at - 1 : at;
    if (line_end == line_start) return at + 1;
    line_start = at + 1;
  }
  return std::string_view::npos;
}

// The decimal value of a Content-Length, at most limit; false for anything else.
bool ParseLength(std::string_view value, size_t limit, size_t* length) {
  if (value.empty() || value.size() > 12) return false;
  uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > limit) return false;
  *length = static_cast<size_t>(n);
  return true;
}

// Drops what was taken once it is most of the buffer, so the buffer stays small.
void Compact(FrameReader* reader) {
  if (reader->begin > 0 && reader->begin * 2 >= reader->bytes.size()) {
    reader->bytes.erase(0, reader->begin);
    reader->begin = 0;
  }
}

// The longest end of bytes that may be the start of a "content-length" still to come.
size_t PossibleStartLength(std::string_view bytes) {
  for (size_t n = std::min(bytes.size(), kLengthName.size() - 1); n > 0; --n) {
    std::string_view end = bytes.substr(bytes.size() - n);
    if (SameWord(end, kLengthName.substr(0, n))) return n;
  }
  return 0;
}

// Drops bytes from begin up to the next "content-length"; while none is in sight, all of
// them but an end that may start one. True when one was found.
bool Resync(FrameReader* reader) {
  std::string_view bytes(reader->bytes);
  size_t next = NextLengthHeader(bytes, reader->begin);
  bool found = next != std::string_view::npos;
  if (!found) next = bytes.size() - PossibleStartLength(bytes.substr(reader->begin));
  reader->begin = next;
  reader->resyncing = !found;
  Compact(reader);
  return found;
}

bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  return true;
}

}  // namespace

void FeedFrameBytes(FrameReader* reader, const char* data, size_t n) {
  reader->bytes.append(data, n);
}

FrameResult NextFrame(FrameReader* reader, std::string* body, std::string* complaint) {
  if (reader->resyncing && !Resync(reader)) return FrameResult::kNeedMore;
  std::string_view bytes(reader->bytes);
  size_t start = reader->begin;
  // Blank lines between frames are no header block.
  while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) ++start;
  reader->begin = start;
  size_t block_end = HeaderBlockEnd(bytes, start);
  if (block_end == std::string_view::npos) {
    if (bytes.size() - start < FrameReader::kMaxHeaderBytes) return FrameResult::kNeedMore;
    *complaint = "a header block without its end";
    reader->begin = start + 1;
    reader->resyncing = true;
    return FrameResult::kRefused;
  }
  bool have_length = false;
  bool bad_length = false;
  bool bad_line = false;
  size_t length = 0;
  size_t line_start = start;
  while (line_start < block_end) {
    size_t newline = bytes.find('\n', line_start);
    std::string_view line = bytes.substr(line_start, newline - line_start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line_start = newline + 1;
    if (line.empty()) break;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsHeaderName(Trim(line.substr(0, colon)))) {
      bad_line = true;
      continue;
    }
    if (!SameWord(Trim(line.substr(0, colon)), kLengthName)) continue;
    if (have_length || !ParseLength(Trim(line.substr(colon + 1)), FrameReader::kMaxBodyBytes, &length))
      bad_length = true;
    have_length = true;
  }
  if (bad_line || bad_length || !have_length) {
    *complaint = bad_line     ? "a header line that is not 'Name: value'"
                 : bad_length ? "a Content-Length that is not a length the server takes"
                              : "a header block without Content-Length";
    // Headers of their own are dropped whole; bytes that are no headers (the rest of a body
    // cut short) may run into the next frame's header.
    reader->begin = bad_line ? start + 1 : block_end;
    reader->resyncing = true;
    return FrameResult::kRefused;
  }
  if (bytes.size() - block_end < length) return FrameResult::kNeedMore;
  body->assign(bytes.substr(block_end, length));
  reader->begin = block_end + length;
  Compact(reader);
  return FrameResult::kFrame;
}

std::string FrameOf(std::string_view body) {
  std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  frame.append(body);
  return frame;
}
