// The release of a whole run: lines that frames still held are forgotten at once, and the
// blocks of line storage are handed out again instead of new ones.
#include "expander/expander_state.h"

#include <gtest/gtest.h>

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
