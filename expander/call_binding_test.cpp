// Tests of call splitting and parameter binding: cutting call texts, splitting argument
// texts into numbered pairs, and binding actual arguments with the header's defaults.
#include "expander/call_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expander/expander_state.h"

namespace {

std::vector<std::string> Lines(LineList* list) {
  std::vector<std::string> lines;
  for (uint32_t i = 0; i < Count(list); ++i) lines.push_back(Get(list, i).str());
  return lines;
}

struct CutCase {
  const char* call_text;
  const char* object;
  const char* method;
  const char* arguments;
};

TEST(CallBindingTest, CutsCallTexts) {
  const CutCase cases[] = {
      {"Video.Print(msg,3)", "Video", "Print", "msg,3"},
      {"Video.Clear", "Video", "Clear", ""},
      {"Video.Clear()", "Video", "Clear", ""},
      {"Video.Print(a.b)", "Video", "Print", "a.b"},
      {"A.B.C(x)", "A", "C", "x"},
      {"start:Video.Print(msg,7)", "start:Video", "Print", "msg,7"},
      {"ax,Mem.Get(1)", "ax,Mem", "Get", "1"},
      {".model", "", "model", ""},
      {"Print(3.5)", "Print(3", "", "3.5"},
      {"Video.Print(f(x)", "Video", "Printf", "x"},
      {"Video.Print(msg,7", "Video", "Printmsg,7", ""},
      // The scans stop at the first character of the text.
      {"", "", "", ""},
      {"(x)", "", "", "x"},
      {")", "", "", ""},
      {"Print", "", "", ""},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.call_text);
    EXPECT_EQ(CallObject(c.call_text).str(), c.object);
    EXPECT_EQ(CallMethod(c.call_text).str(), c.method);
    EXPECT_EQ(CallArguments(c.call_text).str(), c.arguments);
  }
}

struct SplitCase {
  const char* text;
  std::vector<std::string> pairs;
};

TEST(CallBindingTest, SplitsArgumentTexts) {
  const SplitCase cases[] = {
      {"", {}},
      {"msg", {"1", "msg"}},
      {"msg,3", {"1", "msg", "2", "3"}},
      {"msg, 3", {"1", "msg", "2", " 3"}},
      {"msg,", {"1", "msg", "2", ""}},
      {",", {"1", "", "2", ""}},
      {"\"x,y\"", {"1", "\"x", "2", "y\""}},
      {"a,b,c,d,e,f,g,h,i,j", {"1", "a", "2", "b", "3", "c", "4", "d", "5", "e",
                               "6", "f", "7", "g", "8", "h", "9", "i", "10", "j"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.text);
    LineList list;
    Init(&list);
    SplitArguments(c.text, &list);
    EXPECT_EQ(Lines(&list), c.pairs);
    Done(&list);
  }
}

TEST(CallBindingTest, SplitAppendsToWhatTheListHolds) {
  LineList list;
  Init(&list);
  Add(&list, "Lx");
  Add(&list, "AGL0");
  SplitArguments("a", &list);
  EXPECT_EQ(Lines(&list), (std::vector<std::string>{"Lx", "AGL0", "1", "a"}));
  Done(&list);
}

struct BindCase {
  const char* call;
  const char* header;
  std::vector<std::string> bindings;
};

class BindTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetExpanderState(); }
  void TearDown() override {
    Done(&state.boundParams);
    Done(&state.macroBody);
  }
};

TEST_F(BindTest, BindsArgumentsWithDefaults) {
  const BindCase cases[] = {
      {"Video.Print(msg,3)", "Print(0,7)", {"1", "msg", "2", "3"}},
      {"Video.Print(msg)", "Print(0,7)", {"1", "msg", "2", "7"}},
      {"Video.Print(,3)", "Print(0,7)", {"1", "0", "2", "3"}},
      {"Video.Print", "Print(0,7)", {"1", "0", "2", "7"}},
      {"Video.Print()", "Print(0,7)", {"1", "0", "2", "7"}},
      {"Video.Print(,)", "Print(0,7)", {"1", "0", "2", "7"}},
      {"Video.Print(msg, )", "Print(0,7)", {"1", "msg", "2", " "}},
      {"Video.Print(msg,3,9)", "Print(0,7)", {"1", "msg", "2", "3", "3", "9"}},
      {"Video.Print(msg,3,)", "Print(0,7)", {"1", "msg", "2", "3", "3", ""}},
      {"Video.Print", "Print(,7)", {"1", "", "2", "7"}},
      {"Video.Print(msg)", "Print(text,color)", {"1", "msg", "2", "color"}},
      {"Video.Clear(5)", "Clear", {"1", "5"}},
      {"Video.Clear(,)", "Clear", {"1", "", "2", ""}},
      {"Video.Clear", "Clear", {}},
      {"Video.Print(msg)", "Print(0,7) ; colour (c)", {"1", "msg"}},
  };
  for (const BindCase& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " with " + c.header);
    state.argumentText = CallArguments(c.call);
    state.macroBody.name = c.header;
    BindParameters();
    EXPECT_EQ(Lines(&state.boundParams), c.bindings);
  }
}

TEST_F(BindTest, StartsFromAnEmptyBindingList) {
  Add(&state.boundParams, "Lold");
  Add(&state.boundParams, "AGL9");
  state.argumentText = "x";
  state.macroBody.name = "Print";
  BindParameters();
  EXPECT_EQ(Lines(&state.boundParams), (std::vector<std::string>{"1", "x"}));
}

}  // namespace
