// The DOS command tail rebuilt from argv: words joined by blanks, split at bytes 0..0x20.
// Argument 0 is the running executable's absolute path; words beginning "--" are options.
#include "common/command_line.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<Text> arguments(1);
std::vector<std::string> optionWords;

bool IsOptionWord(std::string_view word) { return word.size() >= 2 && word.substr(0, 2) == "--"; }

}  // namespace

void CommandLineSet(std::string_view tail, std::string_view exe_path) {
  arguments.assign(1, Text(exe_path));
  optionWords.clear();
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) <= 0x20) ++i;
    size_t start = i;
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) > 0x20) ++i;
    if (i == start) continue;
    std::string_view word = tail.substr(start, i - start);
    if (IsOptionWord(word)) optionWords.emplace_back(word);
    else arguments.push_back(Text(word));
  }
}

void CommandLineInit(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  std::string_view exe_path = n > 0 ? std::string_view(exe, static_cast<size_t>(n))
                                    : std::string_view(argc > 0 ? argv[0] : "");
  CommandLineSet(tail, exe_path);
}

size_t ArgCount() { return arguments.size() - 1; }

const Text& Arg(size_t n) {
  static const Text kNone;
  return n < arguments.size() ? arguments[n] : kNone;
}

const std::vector<std::string>& OptionWords() { return optionWords; }
