// LineList: the moves between lists, comparison, the line limit, origins carried, and the
// reading and writing of text files.
#include "expander/line_list.h"
#include "tests/scratch_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/common_state.h"

namespace {

class LineListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Init(&storage_);
    Init(&a_, &storage_);
    Init(&b_, &storage_);
  }
  void TearDown() override {
    Done(&a_);
    Done(&b_);
    Done(&storage_);
  }
  static void Fill(LineList* list, const std::vector<std::string>& lines) {
    Done(list);
    for (const std::string& line : lines) Add(list, Text(line));
  }
  // The lines along next; the count and the tail must agree with them.
  static std::vector<std::string> Walk(LineList* list) {
    std::vector<std::string> forward;
    const LineNode* last = nullptr;
    for (LineNode* n = list->head; n; n = n->next) {
      forward.emplace_back(LineBytes(n), n->length);
      last = n;
    }
    EXPECT_EQ(list->tail, last);
    EXPECT_EQ(forward.size(), Count(list));
    return forward;
  }
  LineStorage storage_;
  LineList a_, b_;
};

using Lines = std::vector<std::string>;

TEST_F(LineListTest, MovesAndDropsAtTheFrontKeepTheLinksWhole) {
  Fill(&a_, {"1", "2", "3"});
  MoveFirstLine(&a_, &b_);
  DropFirstLine(&a_);
  EXPECT_EQ(Walk(&a_), (Lines{"3"}));
  EXPECT_EQ(Walk(&b_), (Lines{"1"}));
  MoveFirstLine(&a_, &b_);
  EXPECT_EQ(Walk(&a_), Lines{});
  EXPECT_EQ(Walk(&b_), (Lines{"1", "3"}));
  Add(&a_, Text("again"));
  EXPECT_EQ(Walk(&a_), (Lines{"again"}));
}

TEST_F(LineListTest, TakeFromMovesTheLinesAndEmptiesTheSource) {
  Fill(&a_, {"old", "lines"});
  Fill(&b_, {"x", "y", "z"});
  TakeFrom(&a_, &b_);
  EXPECT_EQ(Walk(&a_), (Lines{"x", "y", "z"}));
  EXPECT_EQ(Walk(&b_), Lines{});
  Add(&b_, Text("new"));
  EXPECT_EQ(Walk(&b_), (Lines{"new"}));
  TakeFrom(&a_, &a_);  // onto itself: nothing changes
  EXPECT_EQ(Walk(&a_), (Lines{"x", "y", "z"}));
}

// A line keeps the origin it was made with through every move.
TEST_F(LineListTest, OriginsTravelWithTheirLines) {
  Add(&a_, Text("x"), LineOrigin{3, 9, 2});
  Add(&a_, Text("y"));
  MoveFirstLine(&a_, &b_);
  TakeFrom(&a_, &b_);
  ASSERT_EQ(Count(&a_), 1);
  EXPECT_EQ(a_.head->origin.line, 3u);
  EXPECT_EQ(a_.head->origin.expansion, 9u);
  EXPECT_EQ(a_.head->origin.file, 2u);
  Add(&b_, Text("made"));
  EXPECT_EQ(b_.head->origin.file, LineOrigin::kNoFile);  // a line no file gave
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
  EXPECT_EXIT(Add(&a_, Text("one more")), ::testing::ExitedWithCode(203), "");
  EXPECT_EXIT(MoveFirstLine(&b_.head ? &b_ : &a_, &a_), ::testing::ExitedWithCode(203), "");
}

class LineListFileTest : public LineListTest {
 protected:
  std::string Slurp(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Load(const std::string& name, uint16_t file, uint32_t handled = 0) {
    DosFile in;
    DosOpenRead(dir_ + "/" + name, &in);
    AppendFileLines(&a_, &in, file, handled);
    DosClose(&in);
  }
  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
};

// Lines read are numbered from 1 as lines of their file; a line past 255 bytes is cut and
// says so.
TEST_F(LineListFileTest, ReadLinesKnowTheirFileAndNumber) {
  std::ofstream(dir_ + "/in.txt", std::ios::binary) << "a\r\n" << std::string(300, 'x') << "\r\nb";
  Fill(&a_, {"first"});
  Load("in.txt", 4);
  EXPECT_EQ(Walk(&a_), (Lines{"first", "a", std::string(255, 'x'), "b"}));
  std::vector<uint32_t> numbers;
  std::vector<bool> cut;
  for (const LineNode* n = a_.head->next; n; n = n->next) {
    numbers.push_back(n->origin.line);
    cut.push_back(n->cut);
    EXPECT_EQ(n->origin.file, 4u);
    EXPECT_EQ(n->origin.expansion, 0u);
  }
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(cut, (std::vector<bool>{false, true, false}));
}

// The lines a pass has handled count towards the limit as if still in the list.
TEST_F(LineListFileTest, HandledLinesCountTowardsTheLimit) {
  std::ofstream(dir_ + "/two.txt", std::ios::binary) << "a\r\nb\r\n";
  EXPECT_EXIT(Load("two.txt", 0, LineList::kMaxLines - 1), ::testing::ExitedWithCode(203), "");
  Load("two.txt", 0, LineList::kMaxLines - 2);
  EXPECT_EQ(Count(&a_), 2);
}

// A file is appended a reading (up to 512 lines) at a time: the stop still names the line
// that would be line 65536, in the first reading, in a later one, or none when all fit.
TEST_F(LineListFileTest, TheLimitStopsAtTheLineThatReachesIt) {
  std::string bytes;
  for (int i = 1; i <= 1000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  std::ofstream(dir_ + "/many.txt", std::ios::binary) << bytes;
  struct Case {
    uint32_t handled;
    uint32_t stopLine;  // 0: every line fits
  } cases[] = {{LineList::kMaxLines - 1000, 0}, {LineList::kMaxLines - 999, 1000},
               {LineList::kMaxLines - 600, 601}, {LineList::kMaxLines - 3, 4},
               {LineList::kMaxLines, 1},         {LineList::kMaxLines + 7, 1}};
  for (const Case& c : cases) {
    if (c.stopLine == 0) {
      Load("many.txt", 0, c.handled);
      EXPECT_EQ(Count(&a_), 1000);
      EXPECT_EQ(a_.tail->origin.line, 1000u);
      Done(&a_);
      continue;
    }
    std::string said = "many.txt:" + std::to_string(c.stopLine) + ": error: ";
    EXPECT_EXIT(
        {
          common.messagesGnu = true;
          Load("many.txt", 0, c.handled);
        },
        ::testing::ExitedWithCode(203), said)
        << c.handled;
  }
}

TEST_F(LineListFileTest, SaveWritesCrLf) {
  Fill(&a_, {"a", ""});
  SaveToFile(&a_, dir_ + "/out.txt");
  EXPECT_EQ(Slurp("out.txt"), "a\r\n\r\n");
}

// Lines of every length, more than the bytes gathered for one write: each whole, in order.
TEST_F(LineListFileTest, SaveWritesEveryLineAcrossItsWrites) {
  std::string expected;
  for (size_t i = 0; expected.size() < (600u << 10); ++i) {
    std::string line(i % 256, static_cast<char>('a' + i % 26));
    Add(&a_, Text(line));
    expected += line + "\r\n";
  }
  SaveToFile(&a_, dir_ + "/big.txt");
  EXPECT_TRUE(Slurp("big.txt") == expected);
}

TEST_F(LineListFileTest, SavingAnEmptyListTouchesNoFile) {
  std::ofstream(dir_ + "/old.txt", std::ios::binary) << "keep";
  SaveToFile(&a_, dir_ + "/old.txt");
  SaveToFile(&a_, dir_ + "/new.txt");
  EXPECT_EQ(Slurp("old.txt"), "keep");
  EXPECT_NE(access((dir_ + "/new.txt").c_str(), F_OK), 0);
}

}  // namespace
