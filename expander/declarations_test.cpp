// Tests of data declarations: which lines are declarations, how they are converted, and
// the scratch fields colonPos and declPrefix that the conversion leaves behind.
#include "expander/declarations.h"

#include <gtest/gtest.h>

#include <string>

#include "expander/expander_state.h"

namespace {

class DeclarationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetExpanderState();
    Init(&output_);
  }
  void TearDown() override { Done(&output_); }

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
    Clear(&output_);
    bool converted = ConvertDeclaration(Text(c.line), &output_);
    EXPECT_EQ(converted, c.is_declaration);
    if (c.is_declaration) {
      ASSERT_EQ(Count(&output_), 1u);
      EXPECT_EQ(Get(&output_, 0).str(), c.converted);
    } else {
      EXPECT_EQ(Count(&output_), 0u);
    }
  }
}

TEST_F(DeclarationsTest, ConvertedLineIsAppendedBehindExistingLines) {
  Add(&output_, Text("before"));
  EXPECT_TRUE(ConvertDeclaration(Text("n 1:word"), &output_));
  ASSERT_EQ(Count(&output_), 2u);
  EXPECT_EQ(Get(&output_, 0).str(), "before");
  EXPECT_EQ(Get(&output_, 1).str(), "n dw 1");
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
  ASSERT_TRUE(ConvertDeclaration(Text(as_string), &output_));
  ASSERT_TRUE(ConvertDeclaration(Text(as_word), &output_));
  EXPECT_EQ(Get(&output_, 0).str(), prefix + " db 1234567,0");
  EXPECT_EQ(Get(&output_, 1).str(), prefix + " dw 123456789");
}

TEST_F(DeclarationsTest, DeclaredTypeSetsColonPosForAnyColon) {
  state.colonPos = 99;
  EXPECT_EQ(DeclaredType(Text("lbl: x 5:byte")).str(), "");
  EXPECT_EQ(state.colonPos, 4u);  // set although the line is no declaration
  EXPECT_EQ(DeclaredType(Text("ab:Word5")).str(), "Word");
  EXPECT_EQ(state.colonPos, 3u);
  // Codes from 0x41 up continue the type word, the upper half included.
  EXPECT_EQ(DeclaredType(Text("a:x[_]\x80\xFF" "9")).str(), "x[_]\x80\xFF");
  state.colonPos = 7;
  EXPECT_EQ(DeclaredType(Text("no colon")).str(), "");
  EXPECT_EQ(state.colonPos, 7u);  // untouched without a ":"
}

TEST_F(DeclarationsTest, SplitDeclarationSetsThePrefix) {
  Text line("  lbl \"a b\":string");
  ASSERT_EQ(DeclaredType(line).str(), "string");
  EXPECT_EQ(SplitDeclaration(line).str(), "\"a b\"");
  EXPECT_EQ(state.declPrefix.str(), "  lbl ");

  Text at_start("\"x y\":byte");
  ASSERT_EQ(DeclaredType(at_start).str(), "byte");
  EXPECT_EQ(SplitDeclaration(at_start).str(), "\"x y\"");
  EXPECT_EQ(state.declPrefix.str(), "");
}

}  // namespace
