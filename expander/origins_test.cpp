// Origins on the example project: every line of the expanded text maps to a line of a
// file read (its own, a converted declaration, or a body line of a library), a nested
// call's line gives its chain of call sites innermost first, and the same run from files
// handed over in memory gives the product the disk gives, writing nothing.
#include "expander/origins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expander/driver.h"
#include "expander/expander_state.h"
#include "expander/expander_test_support.h"
#include "tests/scratch_dir.h"

namespace {

const char* const kExampleFiles[] = {"main.src", "messages.inc", "variables.inc", "Dos.mac",
                                     "File.mac", "Keyb.mac",     "Video.mac"};

std::string Slurp(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);  // any letters, Windows too
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a file as the expander reads them (CR LF ends, none past 255 bytes here).
std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t cr; (cr = bytes.find("\r\n", start)) != std::string::npos; start = cr + 2)
    lines.push_back(bytes.substr(start, cr - start));
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

class OriginsTest : public ::testing::Test {
 protected:
  // The run works in the project's directory, as make runs it: include names are relative
  // to it.
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();  // a narrow copy may lose letters
    std::filesystem::current_path(dir_);
    std::string examples = std::string(QUENOR_SOURCE_DIR) + "/examples/";
    for (const char* name : kExampleFiles) {
      std::string bytes = Slurp(examples + name);
      if (bytes.empty()) GTEST_SKIP() << "the example project is not at " << examples;
      // Relative names here: the run finds them in the current directory.
      memory_.push_back(MemoryFile{name, bytes});
    }
  }
  void TearDown() override { std::filesystem::current_path(old_dir_); }
  // A run of the example from memory, writing nothing and showing nothing.
  RunSettings InMemory() const {
    RunSettings settings = SettingsFor("main.src", dir_ + "/bin/brismond");
    settings.memoryFiles = memory_;
    settings.writeFiles = false;
    settings.console = false;
    return settings;
  }
  std::string Where(const ExpanderState& run, LineOrigin origin) const {
    return BaseName(run.files.read[origin.file].name) + ":" + std::to_string(origin.line);
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;  // empty: every file comes from memory
  std::filesystem::path old_dir_;
  std::vector<MemoryFile> memory_;
};

TEST_F(OriginsTest, EveryLineOfTheExampleMapsToAFileLine) {
  TestRun t(InMemory());
  ASSERT_EQ(RunExpansionHosted(&t.run), 0);
  // The files read, each once, in the order first read, all from memory.
  std::vector<std::string> read;
  for (const SourceFile& file : t.run.files.read) {
    read.push_back(BaseName(file.name));
    EXPECT_TRUE(file.fromMemory);
  }
  // The include lines stand first, so the first pass reads them before any library.
  EXPECT_EQ(read, (std::vector<std::string>{"main.src", "messages.inc", "variables.inc",
                                            "File.mac", "Video.mac", "Keyb.mac", "Dos.mac"}));
  EXPECT_EQ(t.run.files.read[0].role, FileRole::kSource);
  EXPECT_EQ(t.run.files.read[1].role, FileRole::kInclude);
  EXPECT_EQ(Where(t.run, t.run.files.read[1].includedAt), "main.src:5");
  EXPECT_EQ(t.run.files.read[3].role, FileRole::kLibrary);
  size_t lines = 0, made = 0;
  for (const LineNode* node = t.run.text.head; node; node = node->next, ++lines) {
    LineOrigin origin = node->origin;
    ASSERT_LT(origin.file, t.run.files.read.size());
    std::vector<std::string> file = FileLines(memory_[0].bytes);
    for (const MemoryFile& m : memory_)
      if (m.name == BaseName(t.run.files.read[origin.file].name)) file = FileLines(m.bytes);
    ASSERT_GE(origin.line, 1u);
    ASSERT_LE(origin.line, file.size());
    std::string text(LineBytes(node), node->length);
    const std::string& from = file[origin.line - 1];
    if (origin.expansion == 0) {
      // A line of a file as read, or the declaration it converts.
      bool declaration = from.find(":byte") != std::string::npos ||
                         from.find(":word") != std::string::npos ||
                         from.find(":string") != std::string::npos;
      EXPECT_TRUE(text == from || declaration) << text << " from " << from;
    } else {
      ++made;
      ASSERT_LT(origin.expansion, t.run.expansions.count);
      EXPECT_EQ(t.run.files.read[origin.file].role, FileRole::kLibrary);
      // A body line: the same up to its references.
      EXPECT_EQ(text.empty(), from.empty()) << text << " from " << from;
    }
  }
  EXPECT_GT(made, 100u);
  EXPECT_EQ(lines, Count(&t.run.text));
}

// main.src line 43 calls Video.NewLine, whose body line 12 calls Video.Char(13): the line
// "mov dl, 13" is Video.mac line 6, and its call sites are Video.mac:12, then main.src:43.
TEST_F(OriginsTest, ANestedCallsLineGivesItsCallSitesInnermostFirst) {
  TestRun t(InMemory());
  ASSERT_EQ(RunExpansionHosted(&t.run), 0);
  bool seen = false;
  for (const LineNode* node = t.run.text.head; node; node = node->next) {
    std::vector<LineOrigin> chain = CallChain(t.run.expansions, node->origin);
    if (chain.empty() || Where(t.run, chain.back()) != "main.src:43") continue;
    std::vector<std::string> sites;
    for (LineOrigin site : chain) sites.push_back(Where(t.run, site));
    std::string text(LineBytes(node), node->length);
    if (text != "        mov dl, 13") continue;
    EXPECT_EQ(Where(t.run, node->origin), "Video.mac:6");
    EXPECT_EQ(sites, (std::vector<std::string>{"Video.mac:12", "main.src:43"}));
    seen = true;
  }
  EXPECT_TRUE(seen);
  // Deeper still: File.Open's failure path prints through Video.Line, which calls
  // Video.Text, which calls Video.Write: four call sites, the outermost in main.src.
  size_t deepest = 0;
  for (const LineNode* node = t.run.text.head; node; node = node->next) {
    std::vector<LineOrigin> chain = CallChain(t.run.expansions, node->origin);
    if (chain.size() > deepest) deepest = chain.size();
    if (!chain.empty()) {
      EXPECT_EQ(chain.back().expansion, 0u);  // ends at a line of a file
    }
  }
  EXPECT_GE(deepest, 3u);
}

// The same example from the disk: the product written is the text the memory run kept,
// and that run wrote nothing (no product, no listing, no other file).
TEST_F(OriginsTest, FilesFromMemoryGiveTheDisksProductAndWriteNothing) {
  TestRun memory(InMemory());
  ASSERT_EQ(RunExpansionHosted(&memory.run), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));  // nothing written
  std::string text;
  for (const std::string& line : Lines(&memory.run.text)) text += line + "\r\n";

  for (const MemoryFile& m : memory_) std::ofstream(m.name, std::ios::binary) << m.bytes;
  RunSettings settings = SettingsFor("main.src", dir_ + "/bin/brismond");
  settings.console = false;
  TestRun disk(settings);
  ASSERT_EQ(RunExpansionHosted(&disk.run), 0);
  EXPECT_EQ(Slurp(dir_ + "/main.asm"), text);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/temp.txt"));
  for (const SourceFile& file : disk.run.files.read) EXPECT_FALSE(file.fromMemory);
}

// A memory file is found by the DOS name rules: "\" for "/", and without regard to case
// when exactly one name matches so; it stands in for a file of that name on the disk.
TEST_F(OriginsTest, MemoryFilesFollowTheNameRules) {
  std::ofstream(dir_ + "/Lib.mac", std::ios::binary) << "Q\r\n from disk\r\n.\r\n";
  RunSettings settings = SettingsFor(dir_ + "\\MAIN.SRC", "/nonexistent/brismond");
  settings.memoryFiles = {{dir_ + "/main.src", " LIB.Q\r\n#" + dir_ + "\\PART.inc\r\n"},
                          {dir_ + "/lib.MAC", "Q\r\n from memory\r\n.\r\n"},
                          {dir_ + "/part.inc", "included\r\n"}};
  settings.writeFiles = false;
  settings.console = false;
  TestRun t(settings);
  ASSERT_EQ(RunExpansionHosted(&t.run), 0);
  EXPECT_EQ(Lines(&t.run.text), (std::vector<std::string>{" from memory", "included"}));
}

// A file read twice is one entry of the table, and both readings' lines name it.
TEST_F(OriginsTest, AFileReadTwiceIsOneEntry) {
  RunSettings settings = InMemory();
  settings.memoryFiles[0].bytes = " Video.NewLine\r\n#messages.inc\r\n#MESSAGES.INC\r\n";
  TestRun t(settings);
  ASSERT_EQ(RunExpansionHosted(&t.run), 0);
  size_t includes = 0;
  for (const SourceFile& file : t.run.files.read) includes += file.role == FileRole::kInclude;
  EXPECT_EQ(includes, 1u);
  std::vector<std::string> firsts;
  for (const LineNode* node = t.run.text.head; node; node = node->next)
    if (node->origin.expansion == 0 && node->origin.line == 1) firsts.push_back(Where(t.run, node->origin));
  EXPECT_EQ(firsts, (std::vector<std::string>{"messages.inc:1", "messages.inc:1"}));
}

// An end inside a hosted run comes back as its exit code, with the record readable.
TEST_F(OriginsTest, AHostedRunsEndComesBackWithItsMessages) {
  RunSettings settings = InMemory();
  settings.memoryFiles[0].bytes = " Video.NewLine\r\n#missing.inc\r\n";
  TestRun t(settings);
  EXPECT_EQ(RunExpansionHosted(&t.run), 1);
  ASSERT_EQ(t.run.messages.size(), 1u);
  const Message& m = t.run.messages[0];
  EXPECT_EQ(m.id, MessageId::kIncludeMissing);
  EXPECT_EQ(m.words[0], "missing.inc");
  EXPECT_EQ(m.file.substr(m.file.rfind('/') + 1) + ":" + std::to_string(m.line), "main.src:2");
  RunSettings none = InMemory();
  none.source = "nothing.src";
  TestRun missing(none);
  EXPECT_EQ(RunExpansionHosted(&missing.run), 2);  // the run-time error stop's number
}

// A hosted run that ends early leaves none of its memory behind, for a server runs one
// after another: the sanitizer build's leak check fails the tests otherwise. The names are
// long enough to be held on the heap.
TEST_F(OriginsTest, AHostedRunsEarlyEndLeavesNothingBehind) {
  const std::string source = "a-source-with-a-long-name.src";
  const std::string include = "an-include-with-a-long-name.inc";
  struct Case {
    const char* what;
    std::string source;
    const char* bytes;  // nullptr: no such source
    int code;
  } cases[] = {
      {"an include not found", source, " Video.NewLine\r\n#a-missing-include-file.inc\r\n", 1},
      {"an include not found inside one read", source, "#an-include-with-a-long-name.inc\r\n", 1},
      {"a source not found", "a-source-that-is-not-there.src", nullptr, 2},
  };
  for (const Case& c : cases) {
    RunSettings settings = InMemory();
    settings.source = c.source;
    if (c.bytes) settings.memoryFiles.push_back(MemoryFile{c.source, c.bytes});
    settings.memoryFiles.push_back(MemoryFile{include, "#another-missing-include.inc\r\n"});
    TestRun t(settings);
    EXPECT_EQ(RunExpansionHosted(&t.run), c.code) << c.what;
    EXPECT_EQ(t.run.messages.size(), 1u) << c.what;  // what ended it
  }
}

// Unresolved calls are data too, each with its line's origin.
TEST_F(OriginsTest, UnresolvedCallsKnowTheirLines) {
  RunSettings settings = InMemory();
  settings.memoryFiles[0].bytes = "nop\r\n Video.Nowhere(1)\r\n";
  TestRun t(settings);
  EXPECT_EQ(RunExpansionHosted(&t.run), 1);
  ASSERT_EQ(t.run.unresolved.size(), 1u);
  EXPECT_EQ(t.run.unresolved[0].name, "Video.Nowhere");
  EXPECT_EQ(Where(t.run, t.run.unresolved[0].where), "main.src:2");
}

}  // namespace
