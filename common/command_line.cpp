// The words of the command line, from argv or from the command tail the system keeps, cut
// into arguments and option words. Argument 0 is the running executable's absolute path;
// every word is kept whole.
#include "common/command_line.h"

#include <string>

#include "common/common_state.h"
#include "common/os.h"

namespace {

bool IsOptionWord(std::string_view word) { return word.size() >= 2 && word.substr(0, 2) == "--"; }

}  // namespace

void CommandLineSet(const std::vector<std::string>& words, std::string_view exe_path) {
  common.arguments.assign(1, std::string(exe_path));
  common.optionWords.clear();
  bool options_ended = false;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    if (!options_ended && word == "--") options_ended = true;
    else if (!options_ended && IsOptionWord(word)) common.optionWords.push_back(word);
    else common.arguments.push_back(word);
  }
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // a word has begun (a pair of quotes alone is an empty word)
  bool quoted = false;
  size_t i = 0;
  while (i < tail.size()) {
    char c = tail[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      ++i;
      continue;
    }
    in_word = true;
    if (c == '\\') {
      size_t backslashes = 0;
      while (i < tail.size() && tail[i] == '\\') ++backslashes, ++i;
      if (i < tail.size() && tail[i] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
          ++i;
        }  // else the quote is met again as a quote
      } else {
        word.append(backslashes, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && i + 1 < tail.size() && tail[i + 1] == '"') {
        word += '"';  // "" inside quotes
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    word += c;
    ++i;
  }
  if (in_word) words.push_back(word);
  return words;
}

void CommandLineInit(int argc, char** argv) {
  std::vector<std::string> words;
  std::string tail;
  if (OsCommandTail(&tail)) {
    words = SplitCommandTail(tail);
  } else {
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  }
  std::string exe_path = OsExecutablePath();
  if (exe_path.empty() && argc > 0) exe_path = argv[0];
  CommandLineSet(words, exe_path);
}

size_t ArgCount() { return common.arguments.empty() ? 0 : common.arguments.size() - 1; }

std::string_view Arg(size_t n) {
  return n < common.arguments.size() ? std::string_view(common.arguments[n]) : std::string_view();
}

const std::vector<std::string>& OptionWords() { return common.optionWords; }
