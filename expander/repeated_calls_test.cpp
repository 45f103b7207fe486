// Tests of the repeated-call listing: what it leaves in temp.txt and in its list, checked
// on worked examples and against a step-by-step listing that rewrites the file per search.
#include "expander/repeated_calls.h"
#include "tests/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "expander/call_syntax.h"
#include "expander/expander_test_support.h"

namespace {

constexpr char kTrace[] = "temp.txt";

// The listing step by step, as slow as it is plain, on the collected names: the list is
// written to temp.txt before every search.
void WriteList(const std::vector<std::string>& names) {
  std::ofstream out(kTrace, std::ios::binary | std::ios::trunc);
  for (const std::string& name : names) out << name << "\r\n";
}

void LiteralListRepeatedCalls(LineList* source, LineList* result) {
  LineList collected;
  Init(&collected, source->storage);
  CollectCalls(source, &collected);
  std::vector<std::string> names = Lines(&collected);
  Done(&collected);
  size_t i = 0, n = names.size();
  while (i + 2 < n) {
    bool repeated = false;
    for (;;) {
      WriteList(names);
      auto later = std::find(names.begin() + static_cast<long>(i) + 1, names.end(), names[i]);
      if (later == names.end()) break;
      repeated = true;
      names.erase(later);
    }
    if (repeated) ++i; else names.erase(names.begin() + static_cast<long>(i));
    n = names.size();
  }
  if (i < names.size()) names.erase(names.begin() + static_cast<long>(i));
  Done(result);
  for (const std::string& name : names) Add(result, Text(name));
}

// The listing of the source's calls, as the run makes it.
void ListRepeatedCalls(LineList* source, LineList* result) {
  CollectCalls(source, result);
  ThinOutRepeatedCalls(result, result, kTrace);
}

// Each test runs in a fresh directory of its own, since the listing writes temp.txt in
// the current one.
class RepeatedCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    Init(&source_, &run_.run.storage);
    Init(&result_, &run_.run.storage);
  }
  void TearDown() override {
    Done(&source_);
    Done(&result_);
    std::filesystem::current_path(old_dir_);
  }

  void SetSource(const std::vector<std::string>& lines) {
    Done(&source_);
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
  TestRun run_;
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
    Done(&result_);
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
    Done(&result_);
    LiteralListRepeatedCalls(&source_, &result_);
    std::optional<std::string> expected_trace = Trace();
    std::vector<std::string> expected_result = Lines(&result_);

    WriteTrace("old\r\n");
    Done(&result_);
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
    Done(&result_);
    LiteralListRepeatedCalls(&source_, &result_);
    std::optional<std::string> expected_trace = Trace();
    std::vector<std::string> expected_result = Lines(&result_);

    RemoveTrace();
    Done(&result_);
    ListRepeatedCalls(&source_, &result_);
    ASSERT_EQ(Trace(), expected_trace);
    ASSERT_EQ(Lines(&result_), expected_result);
  }
}

}  // namespace
