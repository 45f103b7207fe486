// The README's example is the real one: a block under "`examples/NAME`:" is that file, one
// under "`examples/NAME` (written by brismond):" what brismond writes from the examples.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

struct ShownFile {
  std::string name;   // "examples/main.src"
  bool written;       // shown as brismond's product rather than as a file of the tree
  std::string text;   // the block, unindented, LF line ends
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

// Every "`examples/NAME`:" (or "... (written by brismond):") line and the indented block after it.
std::vector<ShownFile> ShownFiles(const std::string& readme) {
  const std::string kWritten = " (written by brismond):";
  std::vector<std::string> lines = Lines(readme);
  std::vector<ShownFile> shown;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("`examples/", 0) != 0) continue;
    size_t close = line.find('`', 1);
    if (close == std::string::npos) continue;
    std::string rest = line.substr(close + 1);
    if (rest != ":" && rest != kWritten) continue;
    ShownFile file{line.substr(1, close - 1), rest == kWritten, ""};
    size_t j = i + 1;
    while (j < lines.size() && lines[j].empty()) ++j;
    for (; j < lines.size(); ++j) {
      if (lines[j].rfind("    ", 0) == 0) file.text += lines[j].substr(4) + "\n";
      else if (lines[j].find_first_not_of(' ') == std::string::npos) file.text += "\n";
      else break;
    }
    shown.push_back(file);
  }
  return shown;
}

TEST(ReadmeTest, TheExampleShownIsTheExampleInTheTree) {
  std::string source = QUENOR_SOURCE_DIR;
  std::string readme = ReadFileBytes(source + "/README.md");
  ASSERT_FALSE(readme.empty());
  std::vector<ShownFile> shown = ShownFiles(readme);
  size_t files = 0;
  for (const ShownFile& file : shown) {
    if (file.written) continue;
    ++files;
    ASSERT_TRUE(PathExists(source + "/" + file.name)) << file.name;
    EXPECT_EQ(WithoutTrailingNewlines(file.text),
              WithoutTrailingNewlines(WithoutCarriageReturns(ReadFileBytes(source + "/" + file.name))))
        << file.name;
  }
  EXPECT_GT(files, 0u) << "the README shows no example file";
}

class ReadmeOutputTest : public ProgramTest {};

TEST_F(ReadmeOutputTest, TheOutputShownIsWhatBrismondWrites) {
  std::string source = QUENOR_SOURCE_DIR;
  std::filesystem::copy(source + "/examples", Path("examples"));
  for (const ShownFile& file : ShownFiles(ReadFileBytes(source + "/README.md"))) {
    if (!file.written) continue;
    std::filesystem::path product = std::filesystem::path(dir_) / file.name;
    std::filesystem::path shown_source = product;
    shown_source.replace_extension(".src");
    std::filesystem::remove(product);
    RunResult r = RunIn(product.parent_path().string(), ProgramPath("brismond"),
                        {shown_source.filename().string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(WithoutTrailingNewlines(file.text),
              WithoutTrailingNewlines(WithoutCarriageReturns(ReadFileBytes(product.string()))))
        << file.name;
  }
}

}  // namespace
