// Tests of the repeated-call listing: what it leaves in temp.txt and in its list, checked
// on worked examples and against a step-by-step listing that rewrites the file per search.
#include "expander/repeated_calls.h"
#include "common/scratch_dir_for_tests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "expander/driver.h"
#include "expander/expander_state.h"

namespace {

constexpr char kTrace[] = "temp.txt";

// The listing step by step, as slow as it is plain: the list is written to temp.txt
// before every search.
bool LiteralFindLater(uint32_t start, const Text& name, LineList* list, uint32_t* index) {
  SaveToFile(list, kTrace);
  for (uint32_t i = start; i < Count(list); ++i) {
    if (Get(list, i) == name) {
      *index = i;
      return true;
    }
  }
  return false;
}

void LiteralListRepeatedCalls(LineList* source, LineList* result) {
  CollectCalls(source, result);
  uint32_t i = 0;
  uint32_t n = Count(result);
  while (i + 2 < n) {
    bool repeated = false;
    uint32_t j = 0;
    while (LiteralFindLater(i + 1, Get(result, i), result, &j)) {
      repeated = true;
      Delete(result, j);
    }
    if (repeated) ++i;
    else Delete(result, i);
    n = Count(result);
  }
  Delete(result, i);
}

std::vector<std::string> Lines(LineList* list) {
  std::vector<std::string> lines;
  for (uint32_t i = 0; i < Count(list); ++i) lines.push_back(Get(list, i).str());
  return lines;
}

// Each test runs in a fresh directory of its own, since the listing writes temp.txt in
// the current one.
class RepeatedCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetExpanderState();
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    Init(&source_);
    Init(&result_);
  }
  void TearDown() override {
    Done(&source_);
    Done(&result_);
    std::filesystem::current_path(old_dir_);
  }

  void SetSource(const std::vector<std::string>& lines) {
    Clear(&source_);
    for (const std::string& line : lines) Add(&source_, Text(line));
  }
  // The bytes of temp.txt, or nothing when there is no such file.
  static std::optional<std::string> Trace() {
    if (!std::filesystem::exists(kTrace)) return std::nullopt;
    std::ifstream in(kTrace, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static void WriteTrace(const std::string& bytes) {
    std::ofstream out(kTrace, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static void RemoveTrace() { std::filesystem::remove(kTrace); }

  std::filesystem::path old_dir_;
  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
  LineList source_;
  LineList result_;
};

struct ListingCase {
  std::vector<std::string> calls;          // the call names, one source line each
  std::optional<std::string> trace;        // temp.txt afterwards; none: never written
  std::vector<std::string> result;         // the list as the listing leaves it
};

TEST_F(RepeatedCallsTest, LeavesTheListBeforeTheLastSearchInTemp) {
  const ListingCase cases[] = {
      {{"A.p", "B.p", "A.p", "C.p", "B.p"}, "A.p\r\nB.p\r\nC.p\r\n", {"A.p", "B.p"}},
      {{"A.p", "B.p", "C.p"}, "A.p\r\nB.p\r\nC.p\r\n", {"C.p"}},
      {{"A.p", "B.p", "C.p", "A.p", "B.p", "C.p"},
       "A.p\r\nB.p\r\nC.p\r\nC.p\r\n",
       {"A.p", "B.p", "C.p"}},
      {{"A.p", "A.p", "A.p"}, "A.p\r\n", {"A.p"}},
      {{"A.p", "B.p", "C.p", "D.p", "B.p"}, "B.p\r\nC.p\r\nD.p\r\n", {"B.p", "D.p"}},
      {{"Foo.Bar", "foo.Bar", "Foo.Bar"}, "Foo.Bar\r\nfoo.Bar\r\n", {"Foo.Bar"}},
      {{"A.p", "A.p"}, std::nullopt, {"A.p"}},
      {{"A.p"}, std::nullopt, {}},
      {{}, std::nullopt, {}},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE("calls: " + testing::PrintToString(c.calls));
    RemoveTrace();
    SetSource(c.calls);
    Clear(&result_);
    ListRepeatedCalls(&source_, &result_);
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_EQ(Lines(&result_), c.result);
  }
}

// Lines without a call take no part; the listing reads the call names, not the lines.
TEST_F(RepeatedCallsTest, ListsCallNamesOfCallLinesOnly) {
  SetSource({"  mov ax,1", "    Video.Print(msg)  ; one", "nop", "Video.Print(x,7)",
             "db \"a.b\",0", "Mem.Get"});
  ListRepeatedCalls(&source_, &result_);
  EXPECT_EQ(Trace(), "Video.Print\r\nMem.Get\r\n");
  EXPECT_EQ(Lines(&result_), std::vector<std::string>{"Video.Print"});
}

TEST_F(RepeatedCallsTest, FewerThanThreeCallsLeaveAnOldTempAlone) {
  WriteTrace("old content\r\n");
  SetSource({"A.p", "nop", "A.p", "; B.p"});
  ListRepeatedCalls(&source_, &result_);
  EXPECT_EQ(Trace(), "old content\r\n");
}

TEST_F(RepeatedCallsTest, ThreeCallsReplaceAnOldTemp) {
  WriteTrace("old content that is longer than the new one\r\n");
  SetSource({"A.p", "A.p", "A.p"});
  ListRepeatedCalls(&source_, &result_);
  EXPECT_EQ(Trace(), "A.p\r\n");
}

using RepeatedCallsDeathTest = RepeatedCallsTest;

// temp.txt that cannot be created (here a directory of that name) is the run-time stop.
TEST_F(RepeatedCallsDeathTest, UnwritableTempStopsTheRun) {
  std::filesystem::create_directory(kTrace);
  SetSource({"A.p", "B.p", "C.p"});
  EXPECT_EXIT(ListRepeatedCalls(&source_, &result_), testing::ExitedWithCode(5), "");
}

// The listing against the step-by-step one on many random lists of a few names, some of
// them differing in case only, mixed with lines that hold no call.
TEST_F(RepeatedCallsTest, MatchesTheStepByStepListing) {
  const std::vector<std::string> alphabet = {"A.p", "B.p", "a.p", "C.q", "D.r", "E.s"};
  std::mt19937 random(20240611);
  for (int round = 0; round < 600; ++round) {
    size_t names = 1 + random() % alphabet.size();
    size_t length = random() % 41;
    std::vector<std::string> lines;
    for (size_t k = 0; k < length; ++k) {
      if (random() % 8 == 0) lines.push_back("nop");
      else lines.push_back(alphabet[random() % names]);
    }
    SCOPED_TRACE("round " + std::to_string(round) + ": " + testing::PrintToString(lines));
    SetSource(lines);

    WriteTrace("old\r\n");
    Clear(&result_);
    LiteralListRepeatedCalls(&source_, &result_);
    std::optional<std::string> expected_trace = Trace();
    std::vector<std::string> expected_result = Lines(&result_);

    WriteTrace("old\r\n");
    Clear(&result_);
    ListRepeatedCalls(&source_, &result_);
    ASSERT_EQ(Trace(), expected_trace);
    ASSERT_EQ(Lines(&result_), expected_result);
  }
}

// A few longer lists with many names, where the examination stops far into the list.
TEST_F(RepeatedCallsTest, MatchesTheStepByStepListingOnLongerLists) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    size_t names = 2 + random() % 60;
    size_t length = 100 + random() % 200;
    std::vector<std::string> lines;
    for (size_t k = 0; k < length; ++k) lines.push_back("N" + std::to_string(random() % names) + ".m");
    SCOPED_TRACE("round " + std::to_string(round));
    SetSource(lines);

    RemoveTrace();
    Clear(&result_);
    LiteralListRepeatedCalls(&source_, &result_);
    std::optional<std::string> expected_trace = Trace();
    std::vector<std::string> expected_result = Lines(&result_);

    RemoveTrace();
    Clear(&result_);
    ListRepeatedCalls(&source_, &result_);
    ASSERT_EQ(Trace(), expected_trace);
    ASSERT_EQ(Lines(&result_), expected_result);
  }
}

}  // namespace
