// Tests of the macro library lookup on small .mac files in a temporary directory: the
// definition scan, the order of the two places, and the reading of each library once.
#include "expander/macro_library.h"
#include "tests/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "expander/expander_test_support.h"
#include "tests/scratch_dir.h"

namespace {

const char kVideoMac[] =
    "; Video.mac: screen output\r\n"
    "Print(0,7)\r\n"
    "        mov si, @1\r\n"
    "        mov bl, @2\r\n"
    "        call print_string\r\n"
    ".\r\n"
    "Clear\r\n"
    "        call clear_screen\r\n"
    ".\r\n";

class MacroLibraryTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  // The run the lookups belong to: made when there is none, or when the source or the
  // program changes; Forget drops it, so the next lookup reads the files again.
  ExpanderState* Run(const std::string& source = "", const std::string& exe = "") {
    std::string s = source.empty() ? Path("main.src") : source;
    std::string e = exe.empty() ? "/nonexistent/brismond" : exe;
    if (!run_ || run_->run.settings.source != s || run_->run.settings.programPath != e)
      run_ = std::make_unique<TestRun>(SettingsFor(s, e));
    return &run_->run;
  }
  void Forget() { run_.reset(); }

  // Looks up object.method with the source and the program at exe_path; the header and
  // the body found are left in header_ and body_.
  bool Find(const std::string& source, const std::string& exe_path, const std::string& object,
            const std::string& method) {
    ExpanderState* run = Run(source, exe_path);
    FoundDefinition found;
    bool complete =
        LookUpDefinition(&run->libraries, &run->files, object, method, &found);
    header_ = complete ? std::string(found.header.view()) : "";
    body_.clear();
    for (ByteView line : found.body) body_.emplace_back(line.view());
    return complete;
  }
  // Looks up name in the library file beside the source (its object the file's stem).
  bool Read(const std::string& file, const std::string& name) {
    return Find("", "", file.substr(0, file.find('.')), name);
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
  std::unique_ptr<TestRun> run_;
  std::string header_;
  std::vector<std::string> body_;
};

// Libraries are sought in the source's directory part as written, and the program's.
TEST_F(MacroLibraryTest, TheDirectoriesEndAtTheLastSeparator) {
  struct Case {
    const char* argument;
    const char* directory;
  };
  const Case cases[] = {
      {"C:\\SRC\\MAIN.TXT", "C:\\SRC\\"},
      {"C:MAIN.TXT", ""},
      {"MAIN.TXT", ""},
      {"src/main.src", "src/"},
      {"a\\b/c\\d.src", "a\\b/c\\"},
      {"/usr/bin/brismond", "/usr/bin/"},
      {"dir/", "dir/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    MacroLibraries libraries;
    Init(&libraries, c.argument, {}, "/opt/quenor/bin/brismond");
    EXPECT_EQ(libraries.sourceDirectory, c.directory);
    EXPECT_EQ(libraries.programDirectory, "/opt/quenor/bin/");
  }
}

TEST_F(MacroLibraryTest, OnlyALibraryThatOpensDecides) {
  Write("src/Video.mac", kVideoMac);
  Write("bin/Dir.mac", "Print\r\n beside program\r\n.\r\n");
  std::filesystem::create_directory(Path("src/Dir.mac"));  // a directory opens nothing
  std::string exe = Path("bin/brismond");
  EXPECT_TRUE(Find(Path("src/main.src"), exe, "Video", "Print"));
  EXPECT_FALSE(Find(Path("src/main.src"), exe, "Missing", "Print"));
  EXPECT_TRUE(Find(Path("src/main.src"), exe, "Dir", "Print"));
  EXPECT_EQ(body_, (std::vector<std::string>{" beside program"}));
}

TEST_F(MacroLibraryTest, ReadsTheExampleLibrary) {
  Write("Video.mac", kVideoMac);
  ASSERT_TRUE(Read("Video.mac", "Print"));
  EXPECT_EQ(header_, "Print(0,7)");
  EXPECT_EQ(body_, (std::vector<std::string>{"        mov si, @1", "        mov bl, @2",
                                                     "        call print_string"}));
  ASSERT_TRUE(Read("Video.mac", "Clear"));
  EXPECT_EQ(header_, "Clear");
  EXPECT_EQ(body_, (std::vector<std::string>{"        call clear_screen"}));
  EXPECT_FALSE(Read("Video.mac", "print"));
  EXPECT_FALSE(Read("Video.mac", "Scroll"));
}

struct ScanCase {
  const char* what;
  const char* file;
  const char* name;
  bool found;
  const char* header;
  std::vector<std::string> body;
};

TEST_F(MacroLibraryTest, ScansEveryLineAsACandidateHeader) {
  const ScanCase cases[] = {
      {"empty body", "Clear\r\n.\r\n", "Clear", true, "Clear", {}},
      {"end line missing", "Clear\r\n  call x\r\n", "Clear", false, "", {}},
      {"header on the last line", "Other\r\n.\r\nClear", "Clear", false, "", {}},
      {"header on the last line, line end after it", "Clear\r\n", "Clear", false, "", {}},
      {"first of two definitions wins", "Print(1)\r\n one\r\n.\r\nPrint(2)\r\n two\r\n.\r\n",
       "Print", true, "Print(1)", {" one"}},
      {"body lines that look like headers are body lines",
       "Print(0)\r\nPrint\r\nClear(3)\r\n.\r\n", "Print", true, "Print(0)", {"Print", "Clear(3)"}},
      {"a header inside an earlier body is taken as the header",
       "Fill\r\nClear(1)\r\n  x\r\n.\r\nClear\r\n  real\r\n.\r\n", "Clear", true, "Clear(1)",
       {"  x"}},
      {"a blank before the parenthesis is no header", "Print (x)\r\n a\r\n.\r\n", "Print", false,
       "", {}},
      {"a header without parentheses", "Print\r\n a\r\n.\r\n", "Print", true, "Print", {" a"}},
      {"a leading blank is no header", " Print(0)\r\n a\r\n.\r\n", "Print", false, "", {}},
      {"only a lone full stop ends a body", "Print\r\n .\r\n. \r\n.\r\n", "Print", true, "Print",
       {" .", ". "}},
      {"empty lines and tabs stay in the body", "Print\r\n\r\n\tnop ; x\r\n.\r\n", "Print", true,
       "Print", {"", "\tnop ; x"}},
      {"an end line can be a header's name part", "x\r\n.\r\n a\r\n.\r\n", ".", true, ".",
       {" a"}},
      {"Ctrl-Z ends the library", "Print\r\n a\r\n\x1a.\r\n", "Print", false, "", {}},
      {"a header after an unterminated one is not reached",
       "Print(1)\r\n a\r\nPrint(2)\r\n", "Print", false, "", {}},
      {"the body ends at the first end line after the header",
       "Fill\r\n.\r\nPrint\r\n b\r\n.\r\n c\r\n.\r\n", "Print", true, "Print", {" b"}},
      {"LF alone does not end a line", "Print\n a\n.\n", "Print", false, "", {}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write("Scan.mac", c.file);
    Forget();
    bool found = Read("Scan.mac", c.name);
    EXPECT_EQ(found, c.found);
    if (found) {
      EXPECT_EQ(header_, c.header);
      EXPECT_EQ(body_, c.body);
    }
  }
}

// The definition scan done line by line from the top, as a reference for the index.
bool ScanFromTheTop(const std::vector<std::string>& lines, const std::string& name,
                    std::string* header, std::vector<std::string>* body) {
  size_t i = 0;
  bool collecting = false;
  while (i < lines.size()) {
    std::string line = lines[i++];
    if (!collecting) {
      *header = line;
      if (line.substr(0, line.find('(')) != name) continue;
      collecting = true;
      line = i < lines.size() ? lines[i++] : std::string();
    }
    if (line == ".") return true;
    body->push_back(line);
  }
  return false;
}

TEST_F(MacroLibraryTest, IndexAgreesWithAScanFromTheTop) {
  const std::vector<std::string> kinds = {"A", "A(1)", "A(2)", "B(0,7)", "B", ".", " .",
                                          "A (3)", "  nop", "", "C"};
  const std::vector<std::string> names = {"A", "B", "C", "D", "."};
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines(random() % 9);
    std::string file;
    for (std::string& line : lines) {
      line = kinds[random() % kinds.size()];
      file += line + "\r\n";
    }
    Write("Random.mac", file);
    Forget();
    for (const std::string& name : names) {
      SCOPED_TRACE("file <" + file + "> name " + name);
      std::string header;
      std::vector<std::string> body;
      bool expected = ScanFromTheTop(lines, name, &header, &body);
      ASSERT_EQ(Read("Random.mac", name), expected);
      if (expected) {
        EXPECT_EQ(header_, header);
        EXPECT_EQ(body_, body);
      }
    }
  }
}

TEST_F(MacroLibraryTest, LongLinesAreCutAt255) {
  std::string long_line(300, 'x');
  Write("Long.mac", "Print\r\n" + long_line + "\r\n.\r\n");
  ASSERT_TRUE(Read("Long.mac", "Print"));
  EXPECT_EQ(body_, (std::vector<std::string>{std::string(255, 'x')}));
}

// The scan appends each line after the header to the body list, so a 65536th line is the
// line limit (203) even when no end line follows; 65535 lines still fit.
TEST_F(MacroLibraryTest, ABodyPastTheLineLimitStopsTheRun) {
  struct Case {
    int lines;
    bool end_line;
    int code;  // 0: read, 1: not found, else the stop's exit code
  } cases[] = {{65535, true, 0}, {65535, false, 1}, {65536, true, 203}, {65536, false, 203}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + (c.end_line ? " lines, end line" : " lines"));
    std::string text = "Run\r\n";
    for (int i = 0; i < c.lines; ++i) text += " nop\r\n";
    if (c.end_line) text += ".\r\n";
    Forget();
    Write("Big.mac", text);
    ExpanderState* run = Run(Path("main.src"), "/nowhere/brismond");
    FoundDefinition found;
    if (c.code > 1) {
      EXPECT_EXIT(LookUpDefinition(&run->libraries, &run->files, "Big", "Run", &found),
                  ::testing::ExitedWithCode(c.code), "");
      continue;
    }
    EXPECT_EQ(LookUpDefinition(&run->libraries, &run->files, "Big", "Run", &found), c.code == 0);
    if (c.code == 0) {
      EXPECT_EQ(found.body.size(), 65535u);
    }
  }
}

// A line's place names its chunk in a few bits: a library whose lines need more chunks
// than that (4 GiB of lines) is the out-of-memory stop, never a place that wraps to an
// earlier line. The limit is lowered here so a small library reaches it.
TEST_F(MacroLibraryTest, ALibraryPastTheChunksAPlaceCanNameStopsTheRun) {
  std::string text = "Q\r\n nop\r\n.\r\n";
  while (text.size() < 200000) text += std::string(253, 'x') + "\r\n";
  text += "Z\r\n nop\r\n.\r\n";
  Write("Lib.mac", text);
  for (uint32_t limit : {2u, 64u}) {
    SCOPED_TRACE(limit);
    Forget();
    LibraryAt(&Run()->libraries, Path("Lib.mac"))->chunkLimit = limit;
    if (limit == 2) {
      EXPECT_EXIT(Read("Lib.mac", "Z"), ::testing::ExitedWithCode(203), "");
    } else {
      ASSERT_TRUE(Read("Lib.mac", "Z"));
      EXPECT_EQ(body_, (std::vector<std::string>{" nop"}));
    }
  }
}

// A definition knows where it stands: the header's line number counts every line before
// it, long ones and empty ones too, wherever it falls among the library's chunks.
TEST_F(MacroLibraryTest, AHeadersLineNumberCountsEveryLineBeforeIt) {
  std::vector<int> headers = {1, 63, 64, 65, 66, 128, 129, 130, 700, 2000};
  std::string text;
  int number = 0;
  for (int header : headers) {
    while (number + 1 < header) {
      ++number;
      text += number % 7 == 0 ? "" : (number % 5 == 0 ? std::string(300, 'f') : " filler");
      text += "\r\n";
    }
    text += "H" + std::to_string(header) + "\r\n";
    ++number;
  }
  text += ".\r\n";
  Write("Many.mac", text);
  for (int header : headers) {
    SCOPED_TRACE(header);
    ExpanderState* run = Run();
    FoundDefinition found;
    ASSERT_TRUE(LookUpDefinition(&run->libraries, &run->files, "Many",
                                 "H" + std::to_string(header), &found));
    EXPECT_EQ(found.headerLine, static_cast<uint32_t>(header));
    EXPECT_EQ(run->files.read[found.file].name, Path("Many.mac"));
  }
}

TEST_F(MacroLibraryTest, TheLibraryBesideTheSourceDecidesAlone) {
  Write("src/Video.mac", "Print\r\n beside source\r\n.\r\n");
  Write("bin/Video.mac", "Print\r\n beside program\r\n.\r\nScroll\r\n up\r\n.\r\n");
  std::string exe = Path("bin/brismond");
  ASSERT_TRUE(Find(Path("src/main.src"), exe, "Video", "Print"));
  EXPECT_EQ(body_, (std::vector<std::string>{" beside source"}));
  // Missing from the first file: the program's directory is not consulted.
  EXPECT_FALSE(Find(Path("src/main.src"), exe, "Video", "Scroll"));
  EXPECT_EQ(body_.size(), 0);
}

TEST_F(MacroLibraryTest, TheLibraryBesideTheProgramServesWhenNoneIsBesideTheSource) {
  Write("bin/Video.mac", "Print\r\n beside program\r\n.\r\n");
  std::string exe = Path("bin/brismond");
  ASSERT_TRUE(Find(Path("src/main.src"), exe, "Video", "Print"));
  EXPECT_EQ(body_, (std::vector<std::string>{" beside program"}));
  EXPECT_FALSE(Find(Path("src/main.src"), exe, "Video", "Scroll"));
  EXPECT_FALSE(Find(Path("src/main.src"), exe, "Keyboard", "Read"));
}

TEST_F(MacroLibraryTest, BackslashesAndCaseFollowTheDosNameRule) {
  Write("src/Video.mac", "Print\r\n found\r\n.\r\n");
  std::string source = dir_ + "\\src\\MAIN.SRC";
  ASSERT_TRUE(Find(source, "/nonexistent/brismond", "VIDEO", "Print"));
  EXPECT_EQ(body_, (std::vector<std::string>{" found"}));
}

TEST_F(MacroLibraryTest, ASourceWithoutDirectoryLooksInTheCurrentDirectory) {
  Write("Video.mac", kVideoMac);
  std::filesystem::path old = std::filesystem::current_path();  // a narrow copy may lose letters
  std::filesystem::current_path(dir_);
  bool found = Find("MAIN.TXT", "/nonexistent/brismond", "Video", "Clear");
  std::filesystem::current_path(old);
  ASSERT_TRUE(found);
  EXPECT_EQ(header_, "Clear");
}

TEST_F(MacroLibraryTest, ALibraryIsReadOncePerRun) {
  Write("Video.mac", kVideoMac);
  std::string source = Path("main.src");
  ASSERT_TRUE(Find(source, "/nonexistent/brismond", "Video", "Print"));
  // Changing or removing the file no longer changes the answers of this run.
  Write("Video.mac", "Print\r\n changed\r\n.\r\n");
  ASSERT_TRUE(Find(source, "/nonexistent/brismond", "Video", "Print"));
  EXPECT_EQ(body_.size(), 3u);
  std::filesystem::remove(Path("Video.mac"));
  EXPECT_TRUE(Find(source, "/nonexistent/brismond", "Video", "Clear"));
  // A library found missing stays missing, so it is probed once.
  EXPECT_FALSE(Find(source, "/nonexistent/brismond", "Keyboard", "Read"));
  Write("Keyboard.mac", "Read\r\n.\r\n");
  EXPECT_FALSE(Find(source, "/nonexistent/brismond", "Keyboard", "Read"));
  Forget();
  EXPECT_TRUE(Find(source, "/nonexistent/brismond", "Keyboard", "Read"));
}

TEST_F(MacroLibraryTest, RepeatedLookupsGiveTheSameDefinition) {
  Write("Video.mac", kVideoMac);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Find(Path("main.src"), "/nonexistent/brismond", "Video", "Print"));
    EXPECT_EQ(header_, "Print(0,7)");
    EXPECT_EQ(body_.size(), 3);
    }
}

}  // namespace
