// A file's lines as the tools read them (a line ends at CR, one LF after it belongs to it,
// Ctrl-Z ends the text, a line keeps its first 255 bytes), each with the place in the
// file's bytes where it starts, so a line number of a run is a place in the editor.
#include "lsp/text_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextLinesTest, LinesAndWhereEachStarts) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> offsets;
    std::vector<std::string> texts;
  } cases[] = {
      {"", {}, {}},
      {"a\r\nb", {0, 3}, {"a", "b"}},
      {"a\r\n", {0}, {"a"}},
      {"a\rb\r\n\r\n", {0, 2, 5}, {"a", "b", ""}},
      {"a\nb\r\nc", {0, 5}, {"a\nb", "c"}},          // a LF alone is a byte of the line
      {"a\r\n\x1A" "b\r\n", {0}, {"a"}},               // Ctrl-Z ends the text
      {std::string(300, 'x') + "\r\ny", {0, 302}, {std::string(255, 'x'), "y"}},  // cut at 255
  };
  for (const Case& c : cases) {
    std::vector<TextLine> lines;
    ReadTextLines(c.bytes, &lines);
    ASSERT_EQ(lines.size(), c.offsets.size()) << c.bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].offset, c.offsets[i]) << c.bytes;
      EXPECT_EQ(lines[i].text.str(), c.texts[i]) << c.bytes;
    }
  }
}

}  // namespace
