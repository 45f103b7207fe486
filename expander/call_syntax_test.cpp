// Tests of call recognition: which lines hold a call, its text and its name, the three
// cleaning steps that build the working copy, and a model of the steps on random lines.
#include "expander/call_syntax.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The call text of line, or "" when it holds none; *name its call name.
std::string CallIn(const std::string& line, std::string* name = nullptr) {
  char work[Text::kMax];
  CallSpan span;
  if (!RecogniseCall(line.data(), line.size(), work, &span)) return "";
  if (name) name->assign(span.text, span.nameLength);
  return std::string(span.text, span.length);
}

class CallSyntaxTest : public ::testing::Test {};

struct CallCase {
  std::string line;
  bool is_call;
  std::string call_text;
  std::string call_name;
};

// A line with a call gives its text and name; a line without gives none.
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
    std::string name = "none";
    std::string text = CallIn(c.line, &name);
    EXPECT_EQ(text, c.call_text);
    EXPECT_EQ(name, c.is_call ? c.call_name : "none");
  }
}

// A line of 255 bytes whose call ends at the last byte: the scans stop at the end.
TEST_F(CallSyntaxTest, CallAtTheEndOfAFullLine) {
  std::string line(240, 'x');
  line += " Obj.Method(1,2";
  ASSERT_EQ(line.size(), 255u);
  std::string name;
  EXPECT_EQ(CallIn(line, &name), "Obj.Method(1,2");
  EXPECT_EQ(name, "Obj.Method");
}

// The working copy drops control characters (a tab too, so "start:<tab>x" is one word)
// and leading blanks; bytes from 0x7F up stay.
TEST_F(CallSyntaxTest, ControlCharactersAndLeadingBlanksAreCleanedAway) {
  EXPECT_EQ(CallIn("start:\tVideo.X"), "start:Video.X");
  EXPECT_EQ(CallIn(std::string("a\0b\x1f" "c.d", 7)), "abc.d");
  EXPECT_EQ(CallIn("\t  a.b  c  "), "a.b");
  EXPECT_EQ(CallIn("a\x7F\x80\xFF.m"), "a\x7F\x80\xFF.m");
  EXPECT_EQ(CallIn("   "), "");
}

// Everything from the first ";" on is a comment, inside quotes and parentheses too.
TEST_F(CallSyntaxTest, TheCommentIsCutAtTheFirstSemicolonEverywhere) {
  EXPECT_EQ(CallIn("a.b ; c.d"), "a.b");
  EXPECT_EQ(CallIn("x.y(\"a;b\")"), "x.y(\"a");
  EXPECT_EQ(CallIn(";all.of.it"), "");
  EXPECT_EQ(CallIn("none ; a.b"), "");
}

// Double-quoted text outside parentheses is set aside: its "." is no call.
TEST_F(CallSyntaxTest, QuotedTextOutsideParenthesesIsSetAside) {
  EXPECT_EQ(CallIn("db \"Done.\",13,10"), "");
  EXPECT_EQ(CallIn("A.M(\"a.b\")"), "A.M(\"a.b\")");
  EXPECT_EQ(CallIn("A.M(\"x)\",y)"), "A.M(\"x\",y)");
  // A ")" inside the quotes ends the parentheses: the rest of the quoted text goes.
  EXPECT_EQ(CallIn("db \"Note (v.2)\",0"), "(v.2\",0");
  EXPECT_EQ(CallIn("'a.b'"), "'a.b'");
  EXPECT_EQ(CallIn("a.b\"cd"), "a.b");
  EXPECT_EQ(CallIn("ab\"c.d"), "");
}

}  // namespace

namespace {

// The recognition steps as they read, on the working copy (cleaned, comment stripped,
// quoted text squashed): the call text runs from the nearest delimiter left of the first "."
// through the first ")" after a "(" that ends the name.
std::string StepByStepCall(const std::string& line, std::string* name) {
  // Clean: control characters removed, then leading blanks.
  std::string work;
  for (char c : line)
    if (static_cast<unsigned char>(c) >= 0x20) work += c;
  work.erase(0, work.find_first_not_of(' ') == std::string::npos ? work.size()
                                                                  : work.find_first_not_of(' '));
  // Strip the comment.
  work = work.substr(0, work.find(';'));
  // Squash: double-quoted text outside parentheses dropped.
  if (work.find('"') != std::string::npos) {
    std::string squashed;
    bool outside = true, in_parentheses = false;
    for (char c : work) {
      if (c == '"') outside = !outside;
      if (c == '(') in_parentheses = true;
      if (c == ')') in_parentheses = false;
      if (in_parentheses || outside) squashed += c;
    }
    work = squashed;
  }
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
    std::string name, expected_name;
    std::string expected = StepByStepCall(line, &expected_name);
    EXPECT_EQ(CallIn(line, &name), expected) << line;
    if (!expected.empty()) {
      EXPECT_EQ(name, expected_name) << line;
    }
  }
}

// Lines of every length up to 255, mostly letters so that a call can stand anywhere:
// its "." and its ends fall on each side of every sixteenth and sixty-fourth byte.
TEST_F(CallSyntaxTest, AgreesWithTheStepsOnLongLines) {
  const std::string alphabets[] = {
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa .().;\"!\t",
      "abcdefghijklmnopqrstuvwxyz      .(),",
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.( )\x01\"",
      "\t\t\t\t\t\t    xy.(",
  };
  unsigned seed = 777;
  for (const std::string& alphabet : alphabets) {
    for (int round = 0; round < 6000; ++round) {
      seed = seed * 1103515245u + 12345u;
      size_t length = (seed >> 8) % 256;
      std::string line;
      for (size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        line += alphabet[(seed >> 16) % alphabet.size()];
      }
      std::string name, expected_name;
      std::string expected = StepByStepCall(line, &expected_name);
      ASSERT_EQ(CallIn(line, &name), expected) << line;
      if (!expected.empty()) {
        ASSERT_EQ(name, expected_name) << line;
      }
    }
  }
}

}  // namespace
