// The text-line rules: CR ends a line, one LF after CR belongs to it, Ctrl-Z ends the text,
// lines are cut at 255 with the rest skipped, and lines are written with CR LF.
#include "common/text_file.h"
#include "tests/scratch_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  std::vector<std::string> ReadLines(const std::string& bytes) {
    std::string path = dir_ + "/in.txt";
    std::ofstream(path, std::ios::binary) << bytes;
    DosFile file;
    DosOpenRead(path, &file);
    std::vector<std::string> lines;
    while (!TextEnded(&file)) lines.push_back(ReadTextLine(&file).str());
    // The reader stays at a Ctrl-Z and keeps answering an empty line.
    EXPECT_EQ(ReadTextLine(&file).str(), "");
    EXPECT_TRUE(TextEnded(&file));
    DosClose(&file);
    return lines;
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
};

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(TextFileTest, ReadsLinesByTheDosRules) {
  const std::string l300(300, 'x');
  const std::string l255(255, 'y');
  const std::vector<ReadCase> cases = {
      {"empty file", "", {}},
      {"CR LF between lines", "a\r\nb", {"a", "b"}},
      {"final line end adds no line", "a\r\n", {"a"}},
      {"empty line kept", "a\r\n\r\n", {"a", ""}},
      {"lone CR ends a line", "a\rb", {"a", "b"}},
      {"lone LF is an ordinary byte", "a\nb\n", {"a\nb\n"}},
      {"LF after CR LF starts the next line", "a\r\n\nb", {"a", "\nb"}},
      {"Ctrl-Z ends the text", "a\r\n\x1A" "b\r\n", {"a"}},
      {"bytes in front of Ctrl-Z form a line", "a\r\nb\x1A" "c", {"a", "b"}},
      {"Ctrl-Z first", "\x1A" "abc", {}},
      {"long line cut, rest skipped", l300 + "\r\nx", {std::string(255, 'x'), "x"}},
      {"line of exactly 255", l255 + "\r\nz", {l255, "z"}},
      {"long line with lone CR", l300 + "\rq", {std::string(255, 'x'), "q"}},
      {"long line stops at Ctrl-Z", l300 + "\x1A" "q", {std::string(255, 'x')}},
      {"tab and NUL kept", std::string("a\tb\0c", 5), {std::string("a\tb\0c", 5)}},
      {"CR then Ctrl-Z", "a\r\x1A\n", {"a"}},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(ReadLines(c.bytes), c.lines) << c.what;
}

TEST_F(TextFileTest, LineEndsAcrossTheReadBuffer) {
  // The CR is the last byte of the first 64 KiB read and its LF the first of the next.
  std::string bytes;
  std::vector<std::string> expected;
  for (int k = 0; k < 13057; ++k) {
    bytes += "abc\r\n";
    expected.push_back("abc");
  }
  bytes += std::string(250, 'f') + "\r\nnext";
  ASSERT_EQ(bytes[65535], '\r');
  expected.push_back(std::string(250, 'f'));
  expected.push_back("next");
  EXPECT_EQ(ReadLines(bytes), expected);
}

TEST_F(TextFileTest, WritesEachLineWithCrLfAndNothingAfter) {
  std::string path = dir_ + "/out.txt";
  DosFile file;
  DosCreate(path, &file);
  WriteTextLine(&file, Text("a"));
  WriteTextLine(&file, Text(""));
  DosClose(&file);
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "a\r\n\r\n");
}

}  // namespace
