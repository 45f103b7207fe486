// LineList: index rules, deletion at every position, copies and comparison, and the
// reading and writing of text files.
#include "expander/line_list.h"
#include "common/scratch_dir_for_tests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class LineListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Init(&a_);
    Init(&b_);
  }
  void TearDown() override {
    Done(&a_);
    Done(&b_);
  }
  static void Fill(LineList* list, const std::vector<std::string>& lines) {
    Clear(list);
    for (const std::string& line : lines) Add(list, Text(line));
  }
  // The lines walked forwards along next and backwards along previous must agree.
  static std::vector<std::string> Walk(LineList* list) {
    std::vector<std::string> forward, backward;
    for (LineNode* n = list->head; n; n = n->next)
      forward.emplace_back(reinterpret_cast<char*>(n + 1), n->length);
    for (LineNode* n = list->tail; n; n = n->previous)
      backward.insert(backward.begin(), std::string(reinterpret_cast<char*>(n + 1), n->length));
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.size(), Count(list));
    std::vector<std::string> indexed;
    for (uint32_t i = 0; i < Count(list); ++i) indexed.push_back(Get(list, i).str());
    EXPECT_EQ(indexed, forward);
    return forward;
  }
  LineList a_, b_;
};

using Lines = std::vector<std::string>;

TEST_F(LineListTest, InvalidIndexesChangeNothing) {
  EXPECT_EQ(Get(&a_, 0), Text());
  EXPECT_EQ(Get(&a_, 65535), Text());
  SetAt(&a_, Text("x"), 0);
  Delete(&a_, 0);
  EXPECT_EQ(Count(&a_), 0u);
  EXPECT_EQ(a_.head, nullptr);
  EXPECT_EQ(a_.tail, nullptr);
  Fill(&a_, {"a", "b"});
  EXPECT_EQ(Get(&a_, 2), Text());
  SetAt(&a_, Text("x"), 2);
  Delete(&a_, 2);
  Delete(&a_, 65535);
  EXPECT_EQ(Walk(&a_), (Lines{"a", "b"}));
  EXPECT_TRUE(LineEquals(&a_, 1, Text("b")));
  EXPECT_FALSE(LineEquals(&a_, 1, Text("B")));
  EXPECT_FALSE(LineEquals(&a_, 0, Text("ab")));
  EXPECT_FALSE(LineEquals(&a_, 2, Text("")));
}

TEST_F(LineListTest, DeleteAtEveryPosition) {
  Fill(&a_, {"a", "b", "c"});
  Delete(&a_, 0);
  EXPECT_EQ(Walk(&a_), (Lines{"b", "c"}));
  Delete(&a_, 1);
  EXPECT_EQ(Walk(&a_), (Lines{"b"}));
  Delete(&a_, 0);
  EXPECT_EQ(Walk(&a_), Lines{});
  EXPECT_EQ(a_.head, nullptr);
  EXPECT_EQ(a_.tail, nullptr);
  Add(&a_, Text("d"));
  EXPECT_EQ(Walk(&a_), (Lines{"d"}));

  Fill(&a_, {"a", "b", "c"});
  Delete(&a_, 1);
  EXPECT_EQ(Walk(&a_), (Lines{"a", "c"}));
}

TEST_F(LineListTest, SetAtReplacesWithAnyLength) {
  Fill(&a_, {"a", "b", "c"});
  SetAt(&a_, Text("longer line"), 1);
  SetAt(&a_, Text(""), 0);
  SetAt(&a_, Text(std::string(300, 'z')), 2);
  EXPECT_EQ(Walk(&a_), (Lines{"", "longer line", std::string(255, 'z')}));
}

TEST_F(LineListTest, IndexedAccessAfterMixedChanges) {
  // The walk position remembered between calls must stay right through every change.
  std::vector<std::string> model;
  for (int i = 0; i < 50; ++i) {
    model.push_back("l" + std::to_string(i));
    Add(&a_, Text(model.back()));
  }
  unsigned seed = 7;
  for (int step = 0; step < 400; ++step) {
    seed = seed * 1103515245u + 12345u;
    uint32_t index = (seed >> 8) % (model.size() + 2);
    switch ((seed >> 4) % 4) {
      case 0:
        EXPECT_EQ(Get(&a_, index).str(), index < model.size() ? model[index] : "");
        break;
      case 1:
        if (index < model.size()) model.erase(model.begin() + index);
        Delete(&a_, index);
        break;
      case 2:
        if (index < model.size()) model[index] = "s" + std::to_string(step);
        SetAt(&a_, Text("s" + std::to_string(step)), index);
        break;
      default:
        model.push_back("n" + std::to_string(step));
        Add(&a_, Text(model.back()));
    }
  }
  EXPECT_EQ(Walk(&a_), model);
}

TEST_F(LineListTest, CopyAndCompareLeaveNamesAlone) {
  a_.name = Text("A");
  b_.name = Text("B");
  Fill(&a_, {"x", "y"});
  Fill(&b_, {"old"});
  CopyFrom(&b_, &a_);
  EXPECT_EQ(Walk(&b_), (Lines{"x", "y"}));
  EXPECT_EQ(b_.name, Text("B"));
  EXPECT_TRUE(Equals(&a_, &b_));
  Clear(&a_);
  EXPECT_EQ(a_.name, Text("A"));
  CopyFrom(&b_, &a_);
  EXPECT_EQ(Count(&b_), 0u);
}

TEST_F(LineListTest, TakeFromMovesTheLinesAndEmptiesTheSource) {
  a_.name = Text("A");
  b_.name = Text("B");
  Fill(&a_, {"old", "lines"});
  Fill(&b_, {"x", "y", "z"});
  Get(&b_, 2);  // leaves b_'s walk position on its last line
  TakeFrom(&a_, &b_);
  EXPECT_EQ(Walk(&a_), (Lines{"x", "y", "z"}));
  EXPECT_EQ(Walk(&b_), Lines{});
  EXPECT_EQ(a_.name, Text("A"));
  EXPECT_EQ(b_.name, Text("B"));
  Add(&b_, Text("new"));
  EXPECT_EQ(Walk(&b_), (Lines{"new"}));
}

struct EqualsCase {
  Lines left, right;
  bool equal;
};

TEST_F(LineListTest, EqualsComparesCountAndBytes) {
  const std::vector<EqualsCase> cases = {
      {{}, {}, true},
      {{"a", "b"}, {"b", "a"}, false},
      {{"ABC"}, {"abc"}, false},
      {{"a"}, {"a", ""}, false},
      {{"a", ""}, {"a", ""}, true},
  };
  for (const EqualsCase& c : cases) {
    Fill(&a_, c.left);
    Fill(&b_, c.right);
    EXPECT_EQ(Equals(&a_, &b_), c.equal);
    EXPECT_EQ(Equals(&b_, &a_), c.equal);
  }
}

TEST_F(LineListTest, TheLine65536IsTheOutOfMemoryStop) {
  for (uint32_t i = 0; i < LineList::kMaxLines; ++i) Add(&a_, Text());
  EXPECT_EQ(Count(&a_), 65535u);
  EXPECT_EQ(Get(&a_, 65534), Text());
  EXPECT_EXIT(Add(&a_, Text("one more")), ::testing::ExitedWithCode(203), "");
}

class LineListFileTest : public LineListTest {
 protected:
  std::string Slurp(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
};

TEST_F(LineListFileTest, LoadAppendsAndSaveWritesCrLf) {
  std::ofstream(dir_ + "/in.txt", std::ios::binary) << "a\r\nb";
  Fill(&a_, {"first"});
  LoadFromFile(&a_, dir_ + "/in.txt");
  EXPECT_EQ(Walk(&a_), (Lines{"first", "a", "b"}));

  Fill(&a_, {"a", ""});
  SaveToFile(&a_, dir_ + "/out.txt");
  EXPECT_EQ(Slurp("out.txt"), "a\r\n\r\n");
}

TEST_F(LineListFileTest, SavingAnEmptyListTouchesNoFile) {
  std::ofstream(dir_ + "/old.txt", std::ios::binary) << "keep";
  SaveToFile(&a_, dir_ + "/old.txt");
  SaveToFile(&a_, dir_ + "/new.txt");
  EXPECT_EQ(Slurp("old.txt"), "keep");
  EXPECT_NE(access((dir_ + "/new.txt").c_str(), F_OK), 0);
}

TEST_F(LineListFileTest, LoadingAMissingFileStopsWithError2) {
  EXPECT_EXIT(LoadFromFile(&a_, dir_ + "/none.txt"), ::testing::ExitedWithCode(2), "");
}

}  // namespace
