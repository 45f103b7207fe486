// Tests of call splitting and parameter binding: cutting call texts, splitting argument
// texts into numbered pairs, and binding actual arguments with the header's defaults.
#include "expander/call_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// CutCall reports the object only as a length, because it is always the first bytes of the call
// text. "A.B.C(x)" gives length 1, so "A"; "Print" has no "." and gives length 0, so "".
std::string Object(const std::string& call) {
  CallParts parts;
  CutCall(call.data(), call.size(), &parts);
  return call.substr(0, parts.objectLength);
}
std::string Method(const std::string& call) {
  CallParts parts;
  CutCall(call.data(), call.size(), &parts);
  // The method view may point into parts.methodRoom, so it is copied into a string before parts
  // goes out of scope.
  return std::string(parts.method.view());
}
std::string Arguments(const std::string& call) {
  CallParts parts;
  CutCall(call.data(), call.size(), &parts);
  // As with the method, gathered arguments may stand in parts.argumentRoom and must be copied out
  // here.
  return std::string(parts.arguments.view());
}

// The bindings as key, value, key, value, ...
std::vector<std::string> Pairs(const BindingList& bindings) {
  // Reads value directly, so it suits lists filled by BindArguments only: a local label's pair has
  // value nullptr and keeps its text in label.
  std::vector<std::string> pairs;
  for (size_t k = 0; k < bindings.count; ++k) {
    const Binding& b = bindings.room[k];
    // Built from pointer and length, since key and value are stretches with no promised end mark.
    pairs.emplace_back(b.key, b.keyLength);
    pairs.emplace_back(b.value, b.valueLength);
  }
  return pairs;
}

// The pairs a call text's arguments bind with the defaults of a header line.
std::vector<std::string> Bound(const std::string& call, const std::string& header,
                               BindingList* bindings) {
  // Bound values may be views into this local string. Pairs copies them before the return;
  // afterwards a caller may read counts, lengths and marks of bindings, but not follow value.
  std::string arguments = Arguments(call);
  static std::string header_arguments;  // the views must outlive the bindings' check
  // The header is cut by the same rule as a call, at its last ")", so "Print(0,7) ; colour (c)"
  // yields the single default "c". Each assignment ends the views taken from the header before.
  header_arguments = Arguments(header);
  std::vector<ByteView> defaults;
  SplitArgumentViews(header_arguments, &defaults);
  BindArguments(arguments, defaults, bindings);
  return Pairs(*bindings);
}

// An empty string stands for a part that is missing as well as for one that is empty, as
// "Video.Clear" and "Video.Clear()" show.
struct CutCase {
  const char* call_text;
  const char* object;
  const char* method;
  const char* arguments;
};

TEST(CallBindingTest, CutsCallTexts) {
  // In "A.B.C(x)" the object ends at the first "." and the method starts behind the last one left
  // of "(", so "B" lands in neither. In "V.P(a(b)c)" the inner "(" is the nearest to the last ")":
  // "a" joins the method as "Pa", and "b" and "c" join as "bc".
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
      // Parentheses inside the argument list: the parts are gathered around them.
      {"V.P(a(b)c)", "V", "Pa", "bc"},
      {"V.P(a))", "V", "P", "a)"},
      {"V.P(a)b)c)", "V", "P", "abc"},
      {"V.P((x)", "V", "P(", "x"},
      {"x.y(a)(b)", "x", "ya)", "b"},
      {"a.b(c)(d", "a", "bc)d", ""},
      {"A.B)C(x)", "A", "", "x"},
      // Text behind the last parenthesis.
      {"a.b(c)d", "a", "bd", "c"},
      {"A.B(x).y", "A", "y", "x"},
      {"V.P(x)).y", "V", "y", "x)"},
      {"a.)(", "a", ")", ""},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.call_text);
    EXPECT_EQ(Object(c.call_text), c.object);
    EXPECT_EQ(Method(c.call_text), c.method);
    EXPECT_EQ(Arguments(c.call_text), c.arguments);
  }
}

// Keys and values alternate in pairs, so n arguments make 2n strings.
struct SplitCase {
  const char* text;
  std::vector<std::string> pairs;
};

// Each comma adds an argument, even between quotes, and blanks are kept. Only the empty text gives
// none, where "," gives two empty ones.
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
    // SplitArgumentViews appends, so each case needs its own empty vector.
    std::vector<ByteView> arguments;
    SplitArgumentViews(c.text, &arguments);
    std::vector<std::string> pairs;
    for (size_t k = 0; k < arguments.size(); ++k) {
      // Keys count from 1 while the index counts from 0; index 9 gives the two-digit key "10".
      pairs.emplace_back(ParameterKey(k + 1));
      pairs.emplace_back(arguments[k].view());
    }
    EXPECT_EQ(pairs, c.pairs);
  }
}

struct BindCase {
  const char* call;
  const char* header;
  std::vector<std::string> bindings;
};

// The longer of the two lists sets the number of pairs. With defaults 0 and 7, "(,3)" binds 0 and
// 3, while "(msg, )" keeps its blank, which is not empty.
TEST(BindTest, BindsArgumentsWithDefaults) {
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
    BindingList bindings;
    EXPECT_EQ(Bound(c.call, c.header, &bindings), c.bindings);
  }
}

// A value's marks say whether it holds an "@" or a ".", defaults' too.
TEST(BindTest, MarksWhatEachValueHolds) {
  BindingList bindings;
  // Three commas make four arguments, the last two empty, so "f" and "g.h" come from the header
  // and the fourth mark is the default's.
  EXPECT_EQ(Bound("V.P(@2,a.b,,)", "P(d,e,f,g.h)", &bindings),
            (std::vector<std::string>{"1", "@2", "2", "a.b", "3", "f", "4", "g.h"}));
  const uint8_t marks[] = {kValueHasAt, kValueHasDot, 0, kValueHasDot};
  // Stops the test on a wrong count, so that the loop reads no pair that was not bound.
  ASSERT_EQ(bindings.count, 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(bindings.room[k].valueMarks, marks[k]) << k;
  // The argument text is gathered around the inner ")" into "@.y", one value that carries both
  // marks, 1 | 2 = 3.
  Bound("V.P(x(@).y)", "P", &bindings);
  ASSERT_EQ(bindings.count, 1u);
  EXPECT_EQ(bindings.room[0].valueMarks, kValueHasAt | kValueHasDot);
}

// The second binding must replace the first: were count not reset, the pairs of a, b and c would
// still be in the list in front of x.
TEST(BindTest, StartsFromAnEmptyBindingList) {
  BindingList bindings;
  Bound("Video.Print(a,b,c)", "Print", &bindings);
  EXPECT_EQ(Bound("Video.Print(x)", "Print", &bindings), (std::vector<std::string>{"1", "x"}));
}

}  // namespace
