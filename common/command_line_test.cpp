// Arguments are the runs of bytes above 0x20 in the command tail, with no quoting.
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>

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
