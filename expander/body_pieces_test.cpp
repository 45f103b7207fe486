// Tests of the reference syntax and of body lines cut into pieces.
#include "expander/body_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BodyPiecesTest, IdentCharsAreAsciiLettersAndDigits) {
  for (int c = 0; c < 256; ++c) {
    bool expected = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    EXPECT_EQ(IsIdentChar(static_cast<char>(c)), expected) << c;
  }
}

struct ReferenceCase {
  const char* line;
  bool found;
  const char* prefix;
  const char* name;
  const char* suffix;
};

TEST(BodyPiecesTest, FindsTheFirstReference) {
  const ReferenceCase cases[] = {
      {"nop", false, "", "", ""},
      {"", false, "", "", ""},
      {"  mov ax, @1", true, "  mov ax, ", "1", ""},
      {"@1!h", true, "", "1", "h"},
      {"@1h", true, "", "1h", ""},
      {"@1!!", true, "", "1", "!"},
      {"@1.lo", true, "", "1", ".lo"},
      {"@Lend_x", true, "", "Lend", "_x"},
      {"a @2, @1", true, "a ", "2", ", @1"},
      {"@ x", true, "", "", " x"},
      {"@@", true, "", "", "@"},
      {"@!", true, "", "", ""},
      {"x@\x80", true, "x", "", "\x80"},
      {"mov al, @", false, "", "", ""},  // an "@" at the very end is no reference
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    Reference r{};
    ASSERT_EQ(ReferenceAt(line.data(), line.size(), 0, &r), c.found);
    if (!c.found) continue;
    EXPECT_EQ(line.substr(0, r.at), c.prefix);
    EXPECT_EQ(line.substr(r.at + 1, r.nameLength), c.name);
    EXPECT_EQ(line.substr(r.end), c.suffix);
  }
}

// Pieces in line order: each reference with the literal text in front of it, then the
// text behind the last; a parameter number 1..256 without a leading zero carries its
// slot, a local-label name is marked, any other name has no slot.
TEST(BodyPiecesTest, CutsABodyLineIntoLiteralsAndReferences) {
  struct CutCase {
    const char* line;
    std::vector<std::string> pieces;  // 'literal' and @name:slot
  };
  const CutCase cases[] = {
      {"mov @1, @256!h @257 @01 @Lx@lx @L!@",
       {"'mov '@1:0", "', '@256:255", "'h '@257:-", "' '@01:-", "' '@Lx:L", "''@lx:-",
        "' '@L:L", "'@'"}},
      {"@1@2", {"''@1:0", "''@2:1"}},
      {"no reference", {"'no reference'"}},
      {"", {}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    std::vector<BodyPiece> pieces;
    CutBodyLine(line.data(), line.size(), &pieces);
    std::vector<std::string> seen;
    for (const BodyPiece& p : pieces) {
      std::string piece = "'" + line.substr(p.start, p.literal) + "'";
      if (p.slot != BodyPiece::kNoReference) {
        EXPECT_EQ(line[p.at()], '@');
        std::string slot = p.slot == BodyPiece::kNoSlot  ? "-"
                           : p.slot == BodyPiece::kLabel ? "L"
                                                         : std::to_string(p.slot);
        piece += "@" + line.substr(p.at() + 1, p.nameLength) + ":" + slot;
      }
      seen.push_back(piece);
    }
    EXPECT_EQ(seen, c.pieces);
    // Each piece ends where the next begins (a dropped "!" lies between).
    for (size_t k = 0; k + 1 < pieces.size(); ++k) EXPECT_EQ(pieces[k].end, pieces[k + 1].start);
    if (!pieces.empty()) {
      EXPECT_EQ(pieces.back().end, line.size());
    }
  }
}

}  // namespace
