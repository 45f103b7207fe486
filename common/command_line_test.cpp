// Arguments are the runs of bytes above 0x20 in the command tail, with no quoting.
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/os.h"

TEST(CommandLineTest, SplitsAtEveryByteUpToBlank) {
  CommandLineSet(std::string_view(" a.src\tb\x01" "c  d\x1F" "e\0f", 17), "/usr/bin/brismond");
  ASSERT_EQ(ArgCount(), 6u);
  EXPECT_EQ(Arg(0), "/usr/bin/brismond");
  EXPECT_EQ(Arg(1), "a.src");
  EXPECT_EQ(Arg(2), "b");
  EXPECT_EQ(Arg(3), "c");
  EXPECT_EQ(Arg(4), "d");
  EXPECT_EQ(Arg(5), "e");
  EXPECT_EQ(Arg(6), "f");
  EXPECT_EQ(Arg(7), "");
}

TEST(CommandLineTest, WordsOfArgvAreJoinedAndSplitAgain) {
  std::string system_tail;
  if (OsCommandTail(&system_tail)) GTEST_SKIP() << "the system keeps the command tail itself";
  char prog[] = "prog";
  char one[] = "two words";
  char two[] = "Case";
  char* argv[] = {prog, one, two, nullptr};
  CommandLineInit(3, argv);
  ASSERT_EQ(ArgCount(), 3u);
  EXPECT_EQ(Arg(1), "two");
  EXPECT_EQ(Arg(2), "words");
  EXPECT_EQ(Arg(3), "Case");
  EXPECT_EQ(Arg(0)[0], '/');  // the executable's absolute path, not what was typed
}

TEST(CommandLineTest, EmptyTailHasNoArguments) {
  CommandLineSet("  \t ", "/x");
  EXPECT_EQ(ArgCount(), 0u);
  EXPECT_EQ(Arg(1), "");
}

TEST(CommandLineTest, ArgumentsAreKeptWhole) {
  std::string long_name(300, 'n');
  CommandLineSet("a " + long_name, "/x");
  ASSERT_EQ(ArgCount(), 2u);
  EXPECT_EQ(Arg(2), long_name);  // never cut to the name of another file
}

TEST(CommandLineTest, WordsBeginningWithTwoDashesAreOptionsWhereverTheyStand) {
  struct Case {
    const char* tail;
    std::vector<std::string> arguments;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"--help", {}, {"--help"}},
      {"a.src --depfile=a.d b", {"a.src", "b"}, {"--depfile=a.d"}},
      {"--x a -y -- --", {"a", "-y"}, {"--x", "--", "--"}},
      {"-", {"-"}, {}},
      {"a--b", {"a--b"}, {}},
      {"x\t--v\x01--w", {"x"}, {"--v", "--w"}},
  };
  for (const Case& c : cases) {
    CommandLineSet(c.tail, "/x");
    ASSERT_EQ(ArgCount(), c.arguments.size()) << c.tail;
    for (size_t i = 0; i < c.arguments.size(); ++i)
      EXPECT_EQ(Arg(i + 1), c.arguments[i]) << c.tail;
    EXPECT_EQ(OptionWords(), c.options) << c.tail;
  }
}

TEST(CommandLineTest, AnOptionIsNeverCut) {
  std::string word = "--depfile=" + std::string(300, 'd');
  CommandLineSet("src " + word, "/x");
  EXPECT_EQ(ArgCount(), 1u);
  ASSERT_EQ(OptionWords().size(), 1u);
  EXPECT_EQ(OptionWords()[0], word);
}
