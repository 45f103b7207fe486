// The run record: runs that live side by side do not share a line, and a run dropped in
// the middle of its work gives all its memory back with its record.
#include "expander/expander_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expander/expander_test_support.h"
#include "expander/line_list.h"

TEST(ExpanderStateTest, TwoRunsSideBySideKeepTheirOwnLinesAndLabels) {
  TestRun a, b;
  AddLines(&a.run.text, {"one", "two"});
  AddLines(&b.run.text, {"three"});
  a.run.labelCounter = 7;
  EXPECT_EQ(Lines(&a.run.text), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Lines(&b.run.text), (std::vector<std::string>{"three"}));
  EXPECT_EQ(b.run.labelCounter, 0);
  EXPECT_NE(a.run.storage.blocks, b.run.storage.blocks);
}

// A list a frame held when the run ended is never walked: its nodes go with the storage.
TEST(ExpanderStateTest, DoneGivesBackWhatAbandonedListsHeld) {
  ExpanderState run;
  Init(&run, RunSettings());
  LineList abandoned;
  Init(&abandoned, &run.storage);
  for (int i = 0; i < 60000; ++i) Add(&abandoned, Text("a line of some length, many of them"));
  EXPECT_GE(run.storage.blocks.size(), 2u);
  Done(&run);
  EXPECT_TRUE(run.storage.blocks.empty());
  EXPECT_EQ(Count(&run.text), 0);
  Init(&run, RunSettings());  // the record serves the next run
  AddLines(&run.text, {"next"});
  EXPECT_EQ(Lines(&run.text), (std::vector<std::string>{"next"}));
  Done(&run);
}
