// The documents' examples are real: a block under "`examples/NAME`:" in the README or docs/
// is that file of the tree, and every example of docs/language.md runs as it is shown.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

const char* const kDocuments[] = {"README.md",          "docs/language.md",
                                  "docs/build-integration.md", "docs/products.md",
                                  "docs/example.md",    "docs/benchmarks.md",
                                  "docs/fuzzing.md",    "docs/windows.md"};

struct ShownFile {
  std::string name;  // "examples/main.src", "main.src"
  std::string text;  // the block, unindented, LF line ends
};

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::string WithoutTrailingNewlines(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The Russian letters of a UTF-8 text as the CP866 bytes the programs write without a UTF-8
// locale; everything else as it is.
std::string AsCp866(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    if ((c == 0xD0 || c == 0xD1) && i + 1 < text.size()) {
      unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
      if (code >= 0x410 && code < 0x440) out += static_cast<char>(0x80 + code - 0x410);
      else if (code >= 0x440 && code < 0x450) out += static_cast<char>(0xE0 + code - 0x440);
      else if (code == 0x401) out += static_cast<char>(0xF0);
      else out += static_cast<char>(0xF1);  // U+0451
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The block indented by four blanks after line i (blank lines before it skipped), with
// its trailing blank lines dropped; *next is the first line after it.
std::string BlockAfter(const std::vector<std::string>& lines, size_t i, size_t* next) {
  std::string text;
  size_t j = i + 1;
  while (j < lines.size() && lines[j].empty()) ++j;
  for (; j < lines.size(); ++j) {
    if (lines[j].rfind("    ", 0) == 0) text += lines[j].substr(4) + "\n";
    else if (lines[j].find_first_not_of(' ') == std::string::npos) text += "\n";
    else break;
  }
  *next = j;
  return WithoutTrailingNewlines(text) + (text.empty() ? "" : "\n");
}

// The NAME of a line "`NAME`:" whole, or empty.
std::string ShownName(const std::string& line) {
  if (line.size() < 4 || line[0] != '`' || line.compare(line.size() - 2, 2, "`:") != 0)
    return "";
  std::string name = line.substr(1, line.size() - 3);
  return name.find('`') == std::string::npos ? name : "";
}

std::string Document(const std::string& name) {
  return ReadFileBytes(std::string(QUENOR_SOURCE_DIR) + "/" + name);
}

TEST(ReadmeTest, TheExampleFilesShownAreTheFilesInTheTree) {
  std::string source = QUENOR_SOURCE_DIR;
  size_t files = 0;
  for (const char* document : kDocuments) {
    std::string text = Document(document);
    ASSERT_FALSE(text.empty()) << document;
    std::vector<std::string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string name = ShownName(lines[i]);
      if (name.rfind("examples/", 0) != 0) continue;
      size_t next;
      std::string shown = BlockAfter(lines, i, &next);
      ++files;
      ASSERT_TRUE(PathExists(source + "/" + name)) << document << ": " << name;
      EXPECT_EQ(WithoutTrailingNewlines(shown),
                WithoutTrailingNewlines(WithoutCarriageReturns(ReadFileBytes(source + "/" + name))))
          << document << ": " << name;
    }
  }
  EXPECT_GT(files, 0u) << "no document shows an example file";
}

TEST(ReadmeTest, TheReadmeStaysShort) {
  EXPECT_LE(Lines(Document("README.md")).size(), 200u);
}

// One example of docs/language.md: the files shown as "`NAME`:" blocks, then a line
// "`PROGRAM ARGUMENTS` writes `PRODUCT`:" or "`PROGRAM ARGUMENTS` shows:" (standard
// output, its Russian the CP866 bytes), optionally "(exit code N)" before the colon, and its block.
struct LanguageExample {
  size_t line;  // of the command, from 1
  std::vector<ShownFile> files;
  std::vector<std::string> command;
  std::string product;  // empty: the block is standard output
  int exit_code = 0;
  std::string expected;
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) words.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// The command line "`CMD` writes `PRODUCT`[ (exit code N)]:" or "`CMD` shows[ (...)]:".
bool ParseCommandLine(const std::string& line, LanguageExample* example) {
  if (line.empty() || line[0] != '`' || line.back() != ':') return false;
  size_t close = line.find('`', 1);
  if (close == std::string::npos) return false;
  std::string rest = line.substr(close + 1, line.size() - close - 2);
  size_t code = rest.find(" (exit code ");
  if (code != std::string::npos) {
    example->exit_code = std::stoi(rest.substr(code + 12));
    rest = rest.substr(0, code);
  }
  if (rest.rfind(" writes `", 0) == 0 && rest.back() == '`') {
    example->product = rest.substr(9, rest.size() - 10);
  } else if (rest != " shows") {
    return false;
  }
  example->command = Words(line.substr(1, close - 1));
  return !example->command.empty();
}

std::vector<LanguageExample> LanguageExamples(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  std::vector<LanguageExample> examples;
  std::vector<ShownFile> files;
  for (size_t i = 0; i < lines.size();) {
    LanguageExample example;
    std::string name = ShownName(lines[i]);
    size_t next = i + 1;
    if (!name.empty()) {
      files.push_back({name, BlockAfter(lines, i, &next)});
    } else if (ParseCommandLine(lines[i], &example)) {
      example.line = i + 1;
      example.files = files;
      example.expected = BlockAfter(lines, i, &next);
      examples.push_back(example);
      files.clear();
    }
    i = next;
  }
  return examples;
}

class LanguageDocTest : public ProgramTest {};

TEST_F(LanguageDocTest, EveryExampleGivesWhatItShows) {
  std::vector<LanguageExample> examples = LanguageExamples(Document("docs/language.md"));
  ASSERT_GE(examples.size(), 7u);
  for (size_t n = 0; n < examples.size(); ++n) {
    const LanguageExample& example = examples[n];
    SCOPED_TRACE("docs/language.md:" + std::to_string(example.line));
    std::string dir = Path("example" + std::to_string(n));
    for (const ShownFile& file : example.files) WriteFileBytes(dir + "/" + file.name, WithCrLf(file.text));
    ASSERT_TRUE(example.command[0] == "brismond" || example.command[0] == "ilbgen" ||
                example.command[0] == "dbgdat");
    std::vector<std::string> args = {"LC_ALL=C", ProgramPath(example.command[0])};
    args.insert(args.end(), example.command.begin() + 1, example.command.end());
    RunResult r = RunIn(dir, "/usr/bin/env", args);
    EXPECT_EQ(r.exit_code, example.exit_code) << r.out;
    if (example.product.empty()) {
      EXPECT_EQ(r.out, AsCp866(WithCrLf(example.expected)));
    } else {
      EXPECT_EQ(ReadFileBytes(dir + "/" + example.product), WithCrLf(example.expected)) << r.out;
    }
  }
}

}  // namespace
