// A file's lines as the tools read them (a line ends at CR, one LF after it belongs to it,
// Ctrl-Z ends the text, a line keeps its first 255 bytes), each with the place in the
// file's bytes where it starts, so a line number of a run is a place in the editor.
#ifndef LSP_TEXT_LINES_H_
#define LSP_TEXT_LINES_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/text.h"

struct TextLine {
  uint32_t offset;  // where the line starts in the file's bytes
  Text text;        // the line as read
};

// The lines of bytes, read by the tools' own text reader. Line n of a run is lines[n - 1].
void ReadTextLines(std::string_view bytes, std::vector<TextLine>* lines);

#endif  // LSP_TEXT_LINES_H_
