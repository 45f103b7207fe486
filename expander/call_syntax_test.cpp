// Tests of call recognition: which lines hold a call, its text and its name, and the
// three cleaning steps that build the working copy.
#include "expander/call_syntax.h"

#include <gtest/gtest.h>

#include <string>

#include "expander/expander_state.h"

namespace {

class CallSyntaxTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetExpanderState(); }
};

struct CallCase {
  std::string line;
  bool is_call;
  std::string call_text;
  std::string call_name;
};

// A line with a call gives its text and name; a line without leaves both fields as they
// were, so each row starts from a marker left by an earlier call.
TEST_F(CallSyntaxTest, RecognisesCallsInSourceLines) {
  const CallCase cases[] = {
      {"Video.Print(msg,7)", true, "Video.Print(msg,7)", "Video.Print"},
      {"    Video.Print(msg, 7)   ; show it", true, "Video.Print(msg, 7)", "Video.Print"},
      {"Video.Clear", true, "Video.Clear", "Video.Clear"},
      {"Video.Clear()", true, "Video.Clear()", "Video.Clear"},
      {"start: Video.Print(msg,7)", true, "Video.Print(msg,7)", "Video.Print"},
      {"call Video.Print(msg,7)", true, "Video.Print(msg,7)", "Video.Print"},
      {"start:Video.Print(msg,7)", true, "start:Video.Print(msg,7)", "start:Video.Print"},
      {"start:\tVideo.Print(msg,7)", true, "start:Video.Print(msg,7)", "start:Video.Print"},
      {"x!Video.Print(a)", true, "Video.Print(a)", "Video.Print"},
      {"Video.Print(a)!x", true, "Video.Print(a)", "Video.Print"},
      {"Video.Print (msg,7)", true, "Video.Print", "Video.Print"},
      {"Video.Print(msg,7) extra", true, "Video.Print(msg,7)", "Video.Print"},
      {"Video.Print(msg,7", true, "Video.Print(msg,7", "Video.Print"},
      {"Video.Print(f(x),y)", true, "Video.Print(f(x)", "Video.Print"},
      {"Video.Print(\"a;b\")", true, "Video.Print(\"a", "Video.Print"},
      {"Obj.M(\"x)\",y)", true, "Obj.M(\"x\",y)", "Obj.M"},
      {"mov ax,Mem.Get(1)", true, "ax,Mem.Get(1)", "ax,Mem.Get"},
      {"mov ax, es:[bx].next", true, "es:[bx].next", "es:[bx].next"},
      {".model small", true, ".model", ".model"},
      {"Print(3.5)", true, "Print(3.5)", "Print(3.5)"},
      {"db 'Done.',13,10", true, "'Done.',13,10", "'Done.',13,10"},
      {"#lib.inc", true, "#lib.inc", "#lib.inc"},
      {"db \"Done.\",13,10", false, "", ""},
      {"db \"Note (v.2)\",0", true, "(v.2\",0", "(v.2\",0"},
      {"db \"Press (Y/N).\",0", false, "", ""},
      {"; Video.Print(msg)", false, "", ""},
      {"", false, "", ""},
      // Beyond the basic table: control characters anywhere, upper-half bytes, 0x7F.
      {"\x01\x02  Obj.M(1)", true, "Obj.M(1)", "Obj.M"},
      {"Obj.M(\tx)", true, "Obj.M(x)", "Obj.M"},
      {"\x8D\xA5.\xA2(1)", true, "\x8D\xA5.\xA2(1)", "\x8D\xA5.\xA2"},
      {"\x7F" "a.b", true, "\x7F" "a.b", "\x7F" "a.b"},
      {"a.b!(1)", true, "a.b", "a.b"},
      {"lbl!.x", true, ".x", ".x"},
      {"a.", true, "a.", "a."},
      {".", true, ".", "."},
      {"Obj.M(", true, "Obj.M(", "Obj.M"},
      {"\t\t", false, "", ""},
      {"no dot here", false, "", ""},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE("line: '" + c.line + "'");
    state.callText = "Earlier.Call(1)";
    state.callName = "Earlier.Call";
    Text result = ParseCall(Text(c.line));
    if (c.is_call) {
      EXPECT_EQ(result.str(), c.call_text);
      EXPECT_EQ(state.callText.str(), c.call_text);
      EXPECT_EQ(state.callName.str(), c.call_name);
    } else {
      EXPECT_TRUE(result.empty());
      EXPECT_EQ(state.callText.str(), "Earlier.Call(1)");
      EXPECT_EQ(state.callName.str(), "Earlier.Call");
    }
  }
}

// A line of 255 bytes whose call ends at the last byte: the scans stop at the end.
TEST_F(CallSyntaxTest, CallAtTheEndOfAFullLine) {
  std::string line(240, 'x');
  line += " Obj.Method(1,2";
  ASSERT_EQ(line.size(), 255u);
  Text result = ParseCall(Text(line));
  EXPECT_EQ(result.str(), "Obj.Method(1,2");
  EXPECT_EQ(state.callName.str(), "Obj.Method");
}

TEST_F(CallSyntaxTest, CleanLineRemovesControlCharactersAndLeadingBlanks) {
  EXPECT_EQ(CleanLine(Text("start:\tVideo")).str(), "start:Video");
  EXPECT_EQ(CleanLine(Text(std::string("a\0b\x1f" "c", 5))).str(), "abc");
  EXPECT_EQ(CleanLine(Text("\t  a  b  ")).str(), "a  b  ");
  EXPECT_EQ(CleanLine(Text(" \t a")).str(), "a");  // blanks after a removed tab are leading
  EXPECT_EQ(CleanLine(Text("a\x7F\x80\xFF")).str(), "a\x7F\x80\xFF");
  EXPECT_EQ(CleanLine(Text("   ")).str(), "");
}

TEST_F(CallSyntaxTest, StripCommentCutsAtTheFirstSemicolonEverywhere) {
  EXPECT_EQ(StripComment(Text("a ; b ; c")).str(), "a ");
  EXPECT_EQ(StripComment(Text("x(\"a;b\")")).str(), "x(\"a");
  EXPECT_EQ(StripComment(Text(";all")).str(), "");
  EXPECT_EQ(StripComment(Text("none")).str(), "none");
  EXPECT_EQ(StripComment(Text("")).str(), "");
}

TEST_F(CallSyntaxTest, SquashLineDropsQuotedTextOutsideParentheses) {
  // The opening quote and the quoted text go, the closing quote stays.
  EXPECT_EQ(SquashLine(Text("db \"Done.\",13,10")).str(), "db \",13,10");
  // Inside parentheses everything stays, quotes included.
  EXPECT_EQ(SquashLine(Text("M(\"a.b\")")).str(), "M(\"a.b\")");
  // A ")" inside quotes ends the stretch but is itself dropped.
  EXPECT_EQ(SquashLine(Text("M(\"x)\",y)")).str(), "M(\"x\",y)");
  // A "(" inside quotes still opens a stretch.
  EXPECT_EQ(SquashLine(Text("db \"Note (v.2)\",0")).str(), "db (v.2\",0");
  // An odd number of quotes in a stretch leaves what follows it quoted.
  EXPECT_EQ(SquashLine(Text("(\")abc")).str(), "(\"");
  // Apostrophes play no part.
  EXPECT_EQ(SquashLine(Text("'a.b'")).str(), "'a.b'");
  // An unclosed quote drops the rest.
  EXPECT_EQ(SquashLine(Text("ab\"cd")).str(), "ab");
}

}  // namespace

namespace {

// The recognition steps as they read, on the working copy SquashLine(StripComment(
// CleanLine(line))): the call text runs from the nearest delimiter left of the first "."
// through the first ")" after a "(" that ends the name.
std::string StepByStepCall(const std::string& line, std::string* name) {
  std::string work(SquashLine(StripComment(CleanLine(Text(line)))).view());
  size_t dot = work.find('.');
  if (dot == std::string::npos) return "";
  size_t begin = dot;
  while (begin > 0 && static_cast<unsigned char>(work[begin - 1]) > 0x21) --begin;
  size_t end = dot + 1;
  while (end < work.size() && static_cast<unsigned char>(work[end]) > 0x21 && work[end] != '(')
    ++end;
  size_t call_end = end;
  if (end < work.size() && work[end] == '(') {
    size_t close = work.find(')', end + 1);
    call_end = close == std::string::npos ? work.size() : close + 1;
  }
  *name = work.substr(begin, end - begin);
  return work.substr(begin, call_end - begin);
}

TEST_F(CallSyntaxTest, AgreesWithTheStepsOnRandomLines) {
  const char alphabet[] = " !.().\"\";,:\t\x01\x7F" "aB7@#";
  unsigned seed = 12345;
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    seed = seed * 1103515245u + 12345u;
    size_t length = (seed >> 16) % 40;
    for (size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      line += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    state.callText = Text("marker");
    state.callName = Text("marker");
    std::string name;
    std::string expected = StepByStepCall(line, &name);
    EXPECT_EQ(ParseCall(Text(line)).str(), expected) << line;
    EXPECT_EQ(state.callText.str(), expected.empty() ? "marker" : expected) << line;
    EXPECT_EQ(state.callName.str(), expected.empty() ? "marker" : name) << line;
  }
}

}  // namespace
