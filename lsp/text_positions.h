// Document text as the tools read it and as the protocol counts it: CP866 bytes, each one
// character of the editor's text, and positions as line and UTF-16 unit of that line.
#ifndef LSP_TEXT_POSITIONS_H_
#define LSP_TEXT_POSITIONS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes the tools read for an editor's UTF-8 text: each character CP866 has is its
// byte; any other one is "?" for each of its UTF-16 units, so that a byte's place in a line
// is always its character's UTF-16 place. REQUIRES: utf8 is valid UTF-8 (as JSON gives it).
std::string Cp866FromUtf8(std::string_view utf8);
// The characters of CP866 bytes, as UTF-8 (for the protocol's JSON strings).
std::string Utf8FromCp866(std::string_view bytes);

// A place in a document as the protocol names it: 0-based line, UTF-16 unit in the line.
struct TextPosition {
  uint32_t line = 0;
  uint32_t character = 0;
};

// Where each of a document's lines starts, as the protocol splits lines: at CR LF, a lone CR
// and a lone LF alike. Line 0 starts at 0; a text that ends with a line end has an empty
// last line behind it.
struct LineStarts {
  std::vector<uint32_t> starts;
  uint32_t size = 0;  // the document's bytes
};

void IndexLineStarts(std::string_view bytes, LineStarts* lines);
// The byte offset of a position; a line past the last is the end, a character past its line's
// end is that end (the line end's bytes are never inside a line).
size_t OffsetAt(std::string_view bytes, const LineStarts& lines, TextPosition position);
// The position of a byte offset (at most the document's size).
TextPosition PositionAt(const LineStarts& lines, size_t offset);

#endif  // LSP_TEXT_POSITIONS_H_
