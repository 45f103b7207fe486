// The release of a whole run: lines that frames still held are forgotten at once, and the
// blocks of line storage are handed out again instead of new ones.
#include "expander/expander_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "expander/line_list.h"

TEST(ExpanderStateTest, ReleaseHandsTheSameBlocksOutAgain) {
  ReleaseExpanderState();
  LineList abandoned;
  Init(&abandoned);
  for (int i = 0; i < 20000; ++i) Add(&abandoned, Text("a line of some length, many of them"));
  size_t blocks = lineStorage.blockCount;
  ASSERT_GE(blocks, 1u);
  LineNode* first = abandoned.head;
  // Not freed: the run that held it ended where it stood.
  ReleaseExpanderState();
  EXPECT_EQ(lineStorage.blocksInUse, 0u);
  EXPECT_EQ(Count(&state.sourceLines), 0);
  EXPECT_TRUE(state.reportMissing);
  LineList next;
  Init(&next);
  for (int i = 0; i < 20000; ++i) Add(&next, Text("a line of some length, many of them"));
  EXPECT_EQ(lineStorage.blockCount, blocks);  // no new block taken
  EXPECT_EQ(next.head, first);
  Done(&next);
}

// Library paths and call names made by local labels differ only in a few bytes in their
// middle; they must spread over the buckets, or each lookup walks a chain of them all.
TEST(ExpanderStateTest, NamesThatDifferInTheMiddleSpreadOverBuckets) {
  std::unordered_map<std::string, int, ViewHash, std::equal_to<>> names;
  for (int i = 0; i < 20000; ++i) {
    std::string number = std::to_string(10000 + i);
    names.emplace("/work/project/build/bin/AGL" + number + "\xff\xbaq\xdeQ.mac", i);
    names.emplace("Video" + number + "Object.FillTheScreenWithSpaces", i);
  }
  size_t longest = 0;
  for (size_t b = 0; b < names.bucket_count(); ++b) longest = std::max(longest, names.bucket_size(b));
  EXPECT_LE(longest, 12u);
  EXPECT_EQ(names.find(std::string_view("Video10005Object.FillTheScreenWithSpaces"))->second, 5);
}
