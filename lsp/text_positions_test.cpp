// Document text as the tools read it and as the protocol counts it: CP866 bytes, each one
// character of the editor's text, and positions as line and UTF-16 unit of that line.
#include "lsp/text_positions.h"

#include <gtest/gtest.h>

namespace {

TEST(TextPositionsTest, EditorTextAndCp866BytesEachWay) {
  struct Case {
    const char* utf8;
    const char* cp866;
  } cases[] = {
      {"mov ax, 1", "mov ax, 1"},
      {"\xD0\x9D\xD0\xB5\xD1\x82", "\x8D\xA5\xE2"},   // "Нет"
      {"\xD1\x91\xD0\x81", "\xF1\xF0"},               // "ёЁ"
      {"\xE2\x94\x80\xE2\x96\x91", "\xC4\xB0"},       // box drawing, shade
      {"\xC3\xA9", "?"},                              // é: not in the code page
      {"a\xF0\x9F\x98\x80" "b", "a??b"},              // two UTF-16 units, two places
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp866FromUtf8(c.utf8), c.cp866) << c.utf8;
    if (std::string(c.cp866).find('?') == std::string::npos) {
      EXPECT_EQ(Utf8FromCp866(c.cp866), c.utf8);
    }
  }
  // Every byte is a character of its own.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Cp866FromUtf8(Utf8FromCp866(all)), all);
}

TEST(TextPositionsTest, LinesEndAtCrLfCrAndLfAlike) {
  std::string text = "ab\r\ncd\nef\rgh\r\n";
  LineStarts lines;
  IndexLineStarts(text, &lines);
  EXPECT_EQ(lines.starts, (std::vector<uint32_t>{0, 4, 7, 10, 14}));
  struct Case {
    uint32_t line, character;
    size_t offset;
  } cases[] = {
      {0, 0, 0}, {0, 2, 2}, {0, 9, 2},  // past the line's end: its end, before CR LF
      {1, 1, 5}, {1, 5, 6},             // before the LF
      {2, 2, 9}, {3, 1, 11}, {3, 7, 12},
      {4, 0, 14}, {4, 3, 14}, {9, 0, 14},  // the empty last line, and past it
  };
  for (const Case& c : cases)
    EXPECT_EQ(OffsetAt(text, lines, TextPosition{c.line, c.character}), c.offset) << c.line << ":" << c.character;
  TextPosition p = PositionAt(lines, 11);
  EXPECT_EQ(p.line, 3u);
  EXPECT_EQ(p.character, 1u);
  p = PositionAt(lines, 14);
  EXPECT_EQ(p.line, 4u);
  EXPECT_EQ(p.character, 0u);
  p = PositionAt(lines, 99);  // past the end: the end
  EXPECT_EQ(p.line, 4u);
}

TEST(TextPositionsTest, AnEmptyTextHasOneEmptyLine) {
  LineStarts lines;
  IndexLineStarts("", &lines);
  EXPECT_EQ(lines.starts, std::vector<uint32_t>{0});
  EXPECT_EQ(OffsetAt("", lines, TextPosition{3, 3}), 0u);
}

}  // namespace
