// Arguments are the words the system hands over, options the words beginning "--" in
// front of a "--"; a Windows command tail splits by the C runtime's rules.
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/os.h"

namespace {

using Words = std::vector<std::string>;

std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  for (size_t i = 1; i <= ArgCount(); ++i) arguments.emplace_back(Arg(i));
  return arguments;
}

TEST(CommandLineTest, ArgumentsAndOptionsFromTheWords) {
  struct Case {
    Words words;
    Words arguments;
    Words options;
  };
  const Case cases[] = {
      {{}, {}, {}},
      {{"my project/main.src"}, {"my project/main.src"}, {}},  // a word may hold blanks
      {{"", "a.src", ""}, {"a.src"}, {}},                      // an empty word is none
      {{" ", "\t"}, {" ", "\t"}, {}},                          // blanks are a word's bytes
      {{"--help"}, {}, {"--help"}},
      {{"a.src", "--depfile=a.d", "b"}, {"a.src", "b"}, {"--depfile=a.d"}},
      {{"--x", "a", "-y"}, {"a", "-y"}, {"--x"}},
      {{"--x", "--", "--help", "--", "-"}, {"--help", "--", "-"}, {"--x"}},
      {{"--", ""}, {}, {}},
      {{"-"}, {"-"}, {}},
      {{"a--b", "---"}, {"a--b"}, {"---"}},
  };
  for (const Case& c : cases) {
    CommandLineSet(c.words, "/x");
    std::string shown = ::testing::PrintToString(c.words);
    EXPECT_EQ(Arguments(), c.arguments) << shown;
    EXPECT_EQ(OptionWords(), c.options) << shown;
    EXPECT_EQ(Arg(0), "/x");
    EXPECT_EQ(Arg(ArgCount() + 1), "") << shown;
  }
}

TEST(CommandLineTest, TheWordsOfArgvAsTheyAre) {
  std::string system_tail;
  if (OsCommandTail(&system_tail)) GTEST_SKIP() << "the system keeps the command tail itself";
  char prog[] = "prog";
  char one[] = "two words";
  char two[] = "";
  char three[] = "Case";
  char* argv[] = {prog, one, two, three, nullptr};
  CommandLineInit(4, argv);
  EXPECT_EQ(Arguments(), (Words{"two words", "Case"}));
  EXPECT_EQ(Arg(0)[0], '/');  // the executable's absolute path, not what was typed
}

TEST(CommandLineTest, ArgumentsAndOptionsAreKeptWhole) {
  std::string long_name(300, 'n');
  std::string option = "--depfile=" + std::string(300, 'd');
  CommandLineSet({"a", long_name, option}, "/x");
  ASSERT_EQ(ArgCount(), 2u);
  EXPECT_EQ(Arg(2), long_name);  // never cut to the name of another file
  EXPECT_EQ(OptionWords(), Words{option});
}

TEST(CommandLineTest, AWindowsCommandTailSplitsAsTheCRuntimeSplitsIt) {
  struct Case {
    const char* tail;
    Words words;
  };
  const Case cases[] = {
      {"", {}},
      {"  \t ", {}},
      {" a.src\tb  c ", {"a.src", "b", "c"}},
      {"\"my project\\main.src\"", {"my project\\main.src"}},
      {"a\" \"b c", {"a b", "c"}},            // quotes group inside a word
      {"\"\" x", {"", "x"}},                  // a pair of quotes is an empty word
      {"\"a b", {"a b"}},                     // an open quote runs to the end
      {"a\\b c:\\dir\\", {"a\\b", "c:\\dir\\"}},  // backslashes before no quote
      {"a\\\"b", {"a\"b"}},                   // 2n+1 backslashes: a literal quote
      {"a\\\\\"b c\"", {"a\\b c"}},           // 2n: n backslashes, the quote groups
      {"\"c:\\dir\\\\\" x", {"c:\\dir\\", "x"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},  // "" inside quotes: a quote
      {"\x01x y\x1F", {"\x01x", "y\x1F"}},    // only blank and tab separate
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandTail(c.tail), c.words) << c.tail;
}

}  // namespace
