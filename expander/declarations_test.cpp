// Tests of data declarations: which lines are declarations, how they are converted, and
// the origin the converted line keeps.
#include "expander/declarations.h"

#include <gtest/gtest.h>

#include <string>

#include "expander/expander_test_support.h"

namespace {

class DeclarationsTest : public ::testing::Test {
 protected:
  void SetUp() override { Init(&output_, &run_.run.storage); }
  void TearDown() override { Done(&output_); }

  bool Convert(const std::string& line, LineOrigin origin = LineOrigin{}) {
    return ConvertDeclaration(line.data(), line.size(), origin, &output_);
  }

  TestRun run_;
  LineList output_;
};

struct DeclarationCase {
  std::string line;
  bool is_declaration;
  std::string converted;
};

// One line in, at most one line out: a declaration adds exactly its converted line,
// anything else adds nothing.
TEST_F(DeclarationsTest, ConvertsDeclarationLines) {
  const DeclarationCase cases[] = {
      {"count 5:byte", true, "count db 5"},
      {"    count 0:word", true, "    count dw 0"},
      {"msg \"Hello world\":string", true, "msg db \"Hello world\",0"},
      {"msg \"Hi\",13,10:string", true, "msg db \"Hi\",13,10,0"},
      {"tbl 1,2,3:byte", true, "tbl db 1,2,3"},
      {"tbl 1, 2, 3:byte", true, "tbl 1, 2, db 3"},
      {"x 5 :byte", true, "x 5 db "},
      {"5:byte", true, "db 5"},
      {":string", true, "db ,0"},
      {"x\t5:byte", true, "x\tdb 5"},
      {"\tcount\t5:word", true, "\tcount\tdw 5"},
      {"x 5:byte ; counter", true, "x db 5"},
      {"x 5:word,7", true, "x dw 5"},
      {"x 5:string1", true, "x db 5,0"},
      {"; old:byte", true, "; db old"},
      {"mov ax, cs:word ptr [bx]", true, "mov ax, dw cs"},
      {"x Obj.Get(1):word", true, "x dw Obj.Get(1)"},
      {"pi 3.14:byte", true, "pi db 3.14"},
      // An unmatched double quote takes the rest of the line to the left into the value.
      {"a b c\"d:byte", true, "db a b c\"d"},
      {"a b\"c d:byte", true, "a b\"c db d"},
      // Control characters other than the tab also end the value and stay in the prefix.
      {std::string("x\x01" "5:byte"), true, std::string("x\x01" "db 5")},
      {"x 5:byte\t; tab after the type word", true, "x db 5"},
      {"x 5:BYTE", false, ""},
      {"x 5:bytes", false, ""},
      {"x 5:byte_", false, ""},
      {"x 5:byte[", false, ""},
      {"x 5: byte", false, ""},
      {"x 5:\tbyte", false, ""},
      {"x 5:Word", false, ""},
      {"x 5:", false, ""},
      {"msg \"a:b\":string", false, ""},
      {"lbl: x 5:byte", false, ""},
      {"no colon here", false, ""},
      {"", false, ""},
  };
  for (const DeclarationCase& c : cases) {
    SCOPED_TRACE("line: '" + c.line + "'");
    Done(&output_);
    bool converted = Convert(c.line);
    EXPECT_EQ(converted, c.is_declaration);
    if (c.is_declaration) {
      ASSERT_EQ(Count(&output_), 1u);
      EXPECT_EQ(Lines(&output_)[0], c.converted);
    } else {
      EXPECT_EQ(Count(&output_), 0u);
    }
  }
}

TEST_F(DeclarationsTest, ConvertedLineIsAppendedBehindExistingLines) {
  Add(&output_, Text("before"));
  EXPECT_TRUE(Convert("n 1:word", LineOrigin{12, 3, 1}));
  EXPECT_EQ(Lines(&output_), (std::vector<std::string>{"before", "n dw 1"}));
  EXPECT_EQ(output_.tail->origin.line, 12u);  // the converted line is the line it was
  EXPECT_EQ(output_.tail->origin.expansion, 3u);
  EXPECT_EQ(output_.tail->origin.file, 1u);
}

// The converted line is cut at 255 bytes; since "db " and ",0" together are shorter than
// the ":string" they replace, a line as read never grows that far, and the longest
// declarations of a full 255-byte line come out whole.
TEST_F(DeclarationsTest, FullLengthDeclarationsConvertWhole) {
  std::string prefix(240, 'p');
  std::string as_string = prefix + " 1234567:string";
  std::string as_word = prefix + " 123456789:word";
  ASSERT_EQ(as_string.size(), 255u);
  ASSERT_EQ(as_word.size(), 255u);
  ASSERT_TRUE(Convert(as_string));
  ASSERT_TRUE(Convert(as_word));
  EXPECT_EQ(Lines(&output_),
            (std::vector<std::string>{prefix + " db 1234567,0", prefix + " dw 123456789"}));
}

// The type word is what follows the line's first ":", whatever colon that is; codes from
// 0x41 up continue it, the upper half included.
TEST_F(DeclarationsTest, TheTypeWordFollowsTheFirstColon) {
  EXPECT_FALSE(Convert("lbl: x 5:byte"));
  EXPECT_FALSE(Convert("ab:Word5"));  // "Word" is no type: the case counts
  EXPECT_FALSE(Convert("a:byte[_]\x80\xFF" "9"));
  EXPECT_TRUE(Convert("a:byte9"));
  EXPECT_FALSE(Convert("no colon"));
  EXPECT_EQ(Lines(&output_), (std::vector<std::string>{"db a"}));
}

// The value runs left from the ":" to a blank outside double quotes; what stands in front
// of it stays.
TEST_F(DeclarationsTest, TheValueStopsAtABlankOutsideQuotes) {
  EXPECT_TRUE(Convert("  lbl \"a b\":string"));
  EXPECT_TRUE(Convert("\"x y\":byte"));
  EXPECT_EQ(Lines(&output_),
            (std::vector<std::string>{"  lbl db \"a b\",0", "db \"x y\""}));
}

}  // namespace
