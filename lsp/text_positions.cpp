// Document text as the tools read it and as the protocol counts it: CP866 bytes, each one
// character of the editor's text, and positions as line and UTF-16 unit of that line.
#include "lsp/text_positions.h"

#include <algorithm>

#include "common/cp866.h"

namespace {

// The CP866 byte of a character of the upper half, or 0 when CP866 has none. The letters,
// nearly all such characters of a text, are two runs of the table.
unsigned char HighByteOf(uint32_t code) {
  if (code >= 0x0410 && code < 0x0440) return static_cast<unsigned char>(0x80 + (code - 0x0410));
  if (code >= 0x0440 && code < 0x0450) return static_cast<unsigned char>(0xE0 + (code - 0x0440));
  for (size_t i = 0; i < 128; ++i)
    if (kCp866High[i] == code) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

void AppendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | code >> 6));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | code >> 12));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::string Cp866FromUtf8(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      bytes.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    uint32_t code = b & (0x3F >> (n - 1));
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (code >= 0x10000) {
      bytes.append("??");  // two UTF-16 units
      continue;
    }
    unsigned char high = HighByteOf(code);
    bytes.push_back(high ? static_cast<char>(high) : '?');
  }
  return bytes;
}

std::string Utf8FromCp866(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    AppendUtf8(b < 0x80 ? b : kCp866High[b - 0x80], &utf8);
  }
  return utf8;
}

void IndexLineStarts(std::string_view bytes, LineStarts* lines) {
  lines->starts.assign(1, 0);
  lines->size = static_cast<uint32_t>(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (bytes[i] != '\n') {
      continue;
    }
    lines->starts.push_back(static_cast<uint32_t>(i + 1));
  }
}

size_t OffsetAt(std::string_view bytes, const LineStarts& lines, TextPosition position) {
  if (position.line >= lines.starts.size()) return bytes.size();
  size_t start = lines.starts[position.line];
  size_t end = bytes.size();
  if (position.line + 1 < lines.starts.size()) {
    // Every line but the last ends with one line end: CR LF, CR or LF.
    end = lines.starts[position.line + 1] - 1;
    if (bytes[end] == '\n' && end > start && bytes[end - 1] == '\r') --end;
  }
  return start + std::min<size_t>(position.character, end - start);
}

TextPosition PositionAt(const LineStarts& lines, size_t offset) {
  if (offset > lines.size) offset = lines.size;
  auto after = std::upper_bound(lines.starts.begin(), lines.starts.end(), static_cast<uint32_t>(offset));
  size_t line = static_cast<size_t>(after - lines.starts.begin()) - 1;
  return TextPosition{static_cast<uint32_t>(line), static_cast<uint32_t>(offset - lines.starts[line])};
}
