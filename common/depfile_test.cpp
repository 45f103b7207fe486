// Dependency files: names escaped as make and ninja read them back, the rule and the
// empty rules, and the file written from the files the run opened.
#include "common/depfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/dos_file.h"
#include "tests/scratch_dir.h"

namespace {

TEST(DepfileTest, NamesAreEscapedForMake) {
  struct Case {
    const char* name;
    const char* escaped;
  };
  const Case cases[] = {
      {"main.src", "main.src"},
      {"my file.inc", "my\\ file.inc"},
      {"a\tb", "a\\\tb"},
      {"#hash", "\\#hash"},
      {"cost$1", "cost$$1"},
      {"$$", "$$$$"},
      {"a\\b", "a\\b"},            // read as itself: left alone
      {"a\\ b", "a\\\\\\ b"},      // a backslash before a blank is doubled, the blank escaped
      {"a\\\\#", "a\\\\\\\\\\#"},  // two before "#" become four
      {"a:b", "a\\:b"},
      {"a\\", "a\\\\"},  // at the end too (make would read it with the next byte)
      {"/abs/dir/Video.mac", "/abs/dir/Video.mac"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeEscaped(c.name), c.escaped) << c.name;
}

TEST(DepfileTest, NamesMakeOrNinjaCannotReadAreFound) {
  struct Case {
    const char* name;
    int byte;  // the first byte that cannot be written, or -1
  };
  const Case cases[] = {
      {"main.src", -1},     {"a:b #c $d%e.inc", -1}, {"caf\xc3\xa9", -1},
      {"a\\b", -1},        {"a\\ b", -1},          {"x\ny", '\n'},
      {"x\ty", '\t'},       {"a;b", ';'},            {"a=b", '='},
      {"a|b", '|'},         {"a&b'c", '&'},          {"it's", '\''},
      {"\x7f", 0x7f},       {"a\\", '\\'},          {"a\\:b", '\\'},
      {"a\\\\#b", '\\'},     {"a\\$b", '\\'},
  };
  for (const Case& c : cases) EXPECT_EQ(UnwritableByte(c.name), c.byte) << c.name;
}

TEST(DepfileTest, RuleThenAnEmptyRulePerPrerequisite) {
  EXPECT_EQ(FormatDepfile("main.asm", {"main.src", "my inc", "/lib/V.mac"}),
            "main.asm: main.src my\\ inc /lib/V.mac\n"
            "main.src:\n"
            "my\\ inc:\n"
            "/lib/V.mac:\n");
  EXPECT_EQ(FormatDepfile("empty.ilb", {}), "empty.ilb:\n");
  // "%" is itself in a prerequisite list but makes a target a pattern: escaped there.
  EXPECT_EQ(FormatDepfile("p%q.asm", {"%.inc", "n\\%o"}),
            "p\\%q.asm: %.inc n\\%o\n"
            "\\%.inc:\n"
            "n\\\\\\%o:\n");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

// Files read stays a process-wide record: this test looks only at what it adds.
TEST(DepfileTest, WritesTheFilesOpenedForReadingAsOpened) {
  ScratchDir scratch;
  std::string d = scratch.path;
  Touch(d + "/one.src");
  std::filesystem::create_directory(d + "/Sub");
  Touch(d + "/Sub/Two.INC");
  Touch(d + "/out.asm");
  size_t before = DosFilesRead().size();
  for (const std::string& name :
       {d + "/one.src", d + "\\SUB\\two.inc", d + "/one.src", d + "/out.asm"}) {
    DosFile file;
    ASSERT_EQ(DosTryOpenRead(name, &file), 0) << name;
    DosClose(&file);
  }
  DosFile missing;
  EXPECT_NE(DosTryOpenRead(d + "/none.inc", &missing), 0);
  DosFile directory;
  EXPECT_NE(DosTryOpenRead(d + "/Sub", &directory), 0);
  const std::vector<std::string>& read = DosFilesRead();
  ASSERT_EQ(read.size() - before, 3u);
  // The name as opened: the entry's own on a file system that tells case apart; one that
  // does not (Windows) opens the name as typed, with "/" for "\".
  bool case_counts = !std::filesystem::exists(d + "/SUB/two.inc");
  std::string two = case_counts ? d + "/Sub/Two.INC" : d + "/SUB/two.inc";
  EXPECT_EQ(read[before], d + "/one.src");
  EXPECT_EQ(read[before + 1], two);
  EXPECT_EQ(read[before + 2], d + "/out.asm");

  std::vector<std::string> earlier(read.begin(), read.begin() + static_cast<long>(before));
  WriteDepfile("test", d + "\\deps.d", d + "\\OUT.asm");  // its own product is no prerequisite
  std::vector<std::string> prerequisites = earlier;
  prerequisites.push_back(d + "/one.src");
  prerequisites.push_back(two);
  EXPECT_EQ(ReadAll(d + "/deps.d"), FormatDepfile(d + "/OUT.asm", prerequisites));
}

TEST(DepfileTest, StandardInputIsNoPrerequisite) {
  size_t before = DosFilesRead().size();
  DosFile input;
  ASSERT_EQ(DosTryOpenRead("", &input), 0);
  DosClose(&input);
  EXPECT_EQ(DosFilesRead().size(), before);
}

}  // namespace
