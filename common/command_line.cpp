// The DOS command tail, as the system keeps it or rebuilt from argv (words joined by
// blanks), split at bytes 0..0x20. Argument 0 is the running executable's absolute path;
// words beginning "--" are options; every word is kept whole.
#include "common/command_line.h"

#include <string>

#include "common/common_state.h"
#include "common/os.h"

namespace {

bool IsOptionWord(std::string_view word) { return word.size() >= 2 && word.substr(0, 2) == "--"; }

}  // namespace

void CommandLineSet(std::string_view tail, std::string_view exe_path) {
  common.arguments.assign(1, std::string(exe_path));
  common.optionWords.clear();
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) <= 0x20) ++i;
    size_t start = i;
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) > 0x20) ++i;
    if (i == start) continue;
    std::string_view word = tail.substr(start, i - start);
    if (IsOptionWord(word)) common.optionWords.emplace_back(word);
    else common.arguments.emplace_back(word);
  }
}

void CommandLineInit(int argc, char** argv) {
  std::string tail;
  if (!OsCommandTail(&tail)) {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) tail += ' ';
      tail += argv[i];
    }
  }
  std::string exe_path = OsExecutablePath();
  if (exe_path.empty() && argc > 0) exe_path = argv[0];
  CommandLineSet(tail, exe_path);
}

size_t ArgCount() { return common.arguments.empty() ? 0 : common.arguments.size() - 1; }

std::string_view Arg(size_t n) {
  return n < common.arguments.size() ? std::string_view(common.arguments[n]) : std::string_view();
}

const std::vector<std::string>& OptionWords() { return common.optionWords; }
