// The text-line rules: CR ends a line, one LF after CR belongs to it (with --lf a LF alone
// ends one too), Ctrl-Z ends the text, lines are cut at 255 with the rest skipped, lines
// are written with CR LF; and the warnings of a reading.
#include "common/text_file.h"
#include "tests/scratch_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/common_state.h"
#include "common/report.h"

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override { KeepMessages(&warnings_); }
  void TearDown() override {
    KeepMessages(nullptr);
    common.optionValues.clear();
  }

  // The lines of a file holding bytes, read one by one or, with room, by ReadTextLines
  // (each reading checked: its lines lie in order in one stretch, and it warns only of its
  // first line); warnings_ gets what the reading warned of.
  std::vector<std::string> ReadLines(const std::string& bytes, bool lf = false, size_t room = 0) {
    std::string path = dir_ + "/in.txt";
    std::ofstream(path, std::ios::binary) << bytes;
    common.optionValues.clear();
    if (lf) common.optionValues.emplace_back("lf", "");
    warnings_.clear();
    DosFile dos_file;
    DosOpenRead(path, &dos_file);
    TextReader file;
    TextStart(&file, &dos_file);
    std::vector<std::string> lines;
    if (room == 0) {
      while (!TextEnded(&file)) lines.push_back(ReadTextLine(&file).str());
    } else {
      std::vector<TextLineView> batch(room);
      for (size_t n; (n = ReadTextLines(&file, batch.data(), room)) > 0;) {
        EXPECT_LE(n, room);
        for (size_t k = 0; k + 1 < n; ++k)
          EXPECT_LE(batch[k].bytes + batch[k].length, batch[k + 1].bytes);
        size_t first = lines.size() + 1;
        for (size_t k = 0; k < n; ++k) {
          lines.emplace_back(batch[k].bytes, batch[k].length);
          EXPECT_EQ(batch[k].cut, k == 0 && !warnings_.empty() &&
                                      warnings_.back().id == MessageId::kLineCut &&
                                      warnings_.back().line == first);
        }
        for (const Message& m : warnings_) EXPECT_LE(m.line, first);
      }
      EXPECT_EQ(file.line, lines.size());
    }
    // The reader stays at a Ctrl-Z and keeps answering an empty line.
    EXPECT_EQ(ReadTextLine(&file).str(), "");
    EXPECT_TRUE(TextEnded(&file));
    DosClose(&dos_file);
    for (const Message& m : warnings_) {
      EXPECT_EQ(m.kind, MessageKind::kWarning);
      EXPECT_EQ(m.file, path);
    }
    return lines;
  }

  // The warnings of the last reading, as "cut:LINE" and "lf:LINE".
  std::vector<std::string> Warned() const {
    std::vector<std::string> said;
    for (const Message& m : warnings_)
      said.push_back((m.id == MessageId::kLineCut ? "cut:" : "lf:") + std::to_string(m.line));
    return said;
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
  std::vector<Message> warnings_;
};

// Every way of reading: line by line (0), and readings of 1, 3 and 512 lines.
const size_t kRooms[] = {0, 1, 3, 512};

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
      {"CR LF then Ctrl-Z", "a\r\n\x1A\r\n", {"a"}},
      {"CR before CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"two CR LF", "\r\n\r\n", {"", ""}},
  };
  for (size_t room : kRooms)
    for (const ReadCase& c : cases) EXPECT_EQ(ReadLines(c.bytes, false, room), c.lines) << c.what;
}

// Line feeds by the two rules: lines end at CR (a LF alone stays in its line, and the
// file's first one is warned of), or with --lf at a LF alone too.
TEST_F(TextFileTest, LineFeedsAloneWithAndWithoutLf) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // lines end at CR
    std::vector<std::string> warned;
    std::vector<std::string> lf_lines;  // --lf: never a line-feed warning
  };
  const std::string l300(300, 'x');
  const std::vector<Case> cases = {
      {"LF only", " mov ax,1\n Foo.Baz(7)\n nop\n", {" mov ax,1\n Foo.Baz(7)\n nop\n"}, {"lf:1"},
       {" mov ax,1", " Foo.Baz(7)", " nop"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}, {}, {"a", "b"}},
      {"mixed", "a\r\nb\nc\r\nd\ne\n", {"a", "b\nc", "d\ne\n"}, {"lf:2"},
       {"a", "b", "c", "d", "e"}},
      {"LF inside a CR LF file", "a\r\nb\nc\r\n\nd\r\n", {"a", "b\nc", "\nd"}, {"lf:2"},
       {"a", "b", "c", "", "d"}},
      {"Ctrl-Z", "a\nb\x1A" "c\nd", {"a\nb"}, {"lf:1"}, {"a", "b"}},
      {"LF then CR", "a\n\rb", {"a\n", "b"}, {"lf:1"}, {"a", "", "b"}},
      {"LF before CR LF", "a\n\r\nb\n", {"a\n", "b\n"}, {"lf:1"}, {"a", "", "b"}},
      {"LF after CR LF", "a\r\n\nb", {"a", "\nb"}, {"lf:2"}, {"a", "", "b"}},
      {"LF as the 256th byte", std::string(255, 'y') + "\nz\r\n", {std::string(255, 'y')},
       {"lf:1", "cut:1"}, {std::string(255, 'y'), "z"}},
      {"every long line warned", l300 + "\r\nok\r\n" + l300,
       {std::string(255, 'x'), "ok", std::string(255, 'x')}, {"cut:1", "cut:3"},
       {std::string(255, 'x'), "ok", std::string(255, 'x')}},
  };
  for (size_t room : kRooms) {
    for (const Case& c : cases) {
      EXPECT_EQ(ReadLines(c.bytes, false, room), c.lines) << c.what << " room " << room;
      EXPECT_EQ(Warned(), c.warned) << c.what << " room " << room;
      EXPECT_EQ(ReadLines(c.bytes, true, room), c.lf_lines) << c.what << " --lf";
      std::vector<std::string> cuts;
      for (const std::string& w : c.warned)
        if (w.rfind("cut:", 0) == 0) cuts.push_back(w);
      if (std::string(c.what) == "LF as the 256th byte") cuts.clear();  // with --lf it fits
      EXPECT_EQ(Warned(), cuts) << c.what << " --lf";
    }
  }
}

// The search covers 64 bytes at a time and the buffer 64 KiB: every line end lands once at
// each position of a block, and lines run across blocks and across refills.
TEST_F(TextFileTest, LinesOfEveryLengthAcrossBlocksAndRefills) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int round = 0; bytes.size() < (3u << 16); ++round) {
    for (size_t n = 0; n <= 300; n += 1 + round % 7) {
      std::string line(n, static_cast<char>('a' + n % 26));
      const char* end = n % 3 == 0 ? "\r\n" : "\r";
      bytes += line + end;
      expected.push_back(line.substr(0, 255));
    }
  }
  std::string lf_bytes;
  for (const std::string& line : expected) lf_bytes += line + "\n";
  for (size_t room : kRooms) {
    EXPECT_EQ(ReadLines(bytes, false, room), expected) << room;
    EXPECT_EQ(ReadLines(lf_bytes, true, room), expected) << room;
    EXPECT_TRUE(Warned().empty());
  }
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
  for (size_t room : kRooms) EXPECT_EQ(ReadLines(bytes, false, room), expected) << room;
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
