// Messages rendered from their data: the single-line form with its place and notes, and
// the DOS console lines, for each kind of message.
#include "common/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds messages by hand and compares the whole text that GnuText and DosLines make of them. Make
// fills in the id, words and place and leaves the rest at the defaults of Message, so a message is
// an error without column or notes until a test sets them. The words must stand in the order their
// id expects, since the rendering goes by position. One test walks a table with both forms of each
// message; the other covers columns, notes and a warning.
Message Make(MessageId id, std::vector<std::string> words, std::string file = "",
             uint32_t line = 0) {
  Message m;
  m.id = id;
  m.words = std::move(words);
  m.file = std::move(file);
  m.line = line;
  return m;
}

TEST(MessageTest, EachMessageRendersBothWays) {
  // An empty gnu expects no text at all from GnuText, and an empty dos expects no console lines.
  struct Case {
    Message message;
    std::string gnu;
    std::vector<std::string> dos;
  };
  // Written as escaped CP866 bytes, so that the comparison does not depend on the encoding this
  // source is saved in.
  const std::string unresolved = "\x8D\xA5\xA2\xAE\xA7\xAC\xAE\xA6\xAD\xAE \xAD\xA0\xA9\xE2\xA8 "
                                 "\xAE\xAF\xE0\xA5\xA4\xA5\xAB\xA5\xAD\xA8\xA5:";
  // The two kUnboundReference cases differ in their last word: "1" brings the "Macro:" and "Source
  // line:" lines, "0" leaves the fault line alone. The report lists "A.B" twice because repeated
  // names are kept. kLineLimit carries just the failing site, yet both forms show error 203.
  const std::vector<Case> cases = {
      {Make(MessageId::kIncludeMissing, {"a b.inc", "3"}, "main.src", 4),
       "main.src:4: error: cannot open the include file 'a b.inc': path not found (DOS error 3)\n",
       {"file not found:a b.inc"}},
      {Make(MessageId::kUnboundReference, {"3", "12", "        add ax, @3", "1"}, "V.mac", 7),
       "V.mac:7: error: the reference '@3' has no value: the call binds no such parameter (line "
       "so far: '        add ax, @3')\n",
       {"Macro:3 not found", "Source line:12", "source line fault:        add ax, @3"}},
      {Make(MessageId::kUnboundReference, {"1", "0", " mov @1", "0"}, "V.mac", 2),
       "V.mac:2: error: the reference '@1' has no value: the call binds no such parameter (line "
       "so far: ' mov @1')\n",
       {"source line fault: mov @1"}},
      {Make(MessageId::kReplacementLimit, {" mov @1"}, "V.mac", 2),
       "V.mac:2: error: 1000 replacements in one line: a value refers to itself (line so far: "
       "' mov @1')\n",
       {"source line fault: mov @1"}},
      {Make(MessageId::kUnresolvedReport, {"A.B", "A.B"}), "", {unresolved, "A.B", "A.B"}},
      {Make(MessageId::kUnresolvedCall, {"A.B", "keeps calling", "1000"}, "m.src", 1),
       "m.src:1: error: cannot resolve the call 'A.B': its expansion keeps calling it (after 1000 "
       "passes)\n",
       {}},
      {Make(MessageId::kRunTimeError, {"write standard output", "", "101", "0001:0020"}),
       "tool: error: cannot write standard output: disk write error (DOS error 101)\n",
       {"Runtime error 101 at 0001:0020."}},
      {Make(MessageId::kRunTimeError, {"", "", "203", "0004:0001"}),
       "tool: error: out of memory (DOS error 203)\n", {"Runtime error 203 at 0004:0001."}},
      {Make(MessageId::kLineLimit, {"0004:0001"}, "self.src", 2),
       "self.src:2: error: the text reaches 65535 lines here: out of memory (DOS error 203)\n",
       {"Runtime error 203 at 0004:0001."}},
      {Make(MessageId::kIlbUsage, {"3"}),
       "tool: error: 2 arguments needed, a sprite mask and the library to write (ilbgen MASK "
       "LIBRARY); 3 given\n",
       {"Parameters: Sprite mask(*.spr) ILB filename(test.ilb)"}},
      {Make(MessageId::kSpriteCountLimit, {"s/z.spr"}),
       "tool: error: a 256th sprite matches, 's/z.spr': a library holds at most 255; no library "
       "written\n",
       {kSpriteLimitMessage}},
  };
  for (const Case& c : cases) {
    // The program name shows up only where the message has no file: "tool: error: ..." against
    // "main.src:4: error: ...".
    EXPECT_EQ(GnuText(c.message, "tool"), c.gnu);
    EXPECT_EQ(DosLines(c.message), c.dos) << c.gnu;
  }
}

TEST(MessageTest, PlacesColumnsAndNotes) {
  // The two words after the reason are both paths looked in, and are expected quoted and joined by
  // a comma.
  Message m = Make(MessageId::kUnresolvedCall, {"A.B", "no library", "A.mac", "/bin/A.mac"},
                   "lib/V.mac", 3);
  // Adds the third part of the place, "lib/V.mac:3:9"; the note below keeps column 0 and so ends
  // its place at the line, "main.src:12".
  m.column = 9;
  Message note;
  // Needed because a Message starts out as kError, and the expected line says "note:".
  note.kind = MessageKind::kNote;
  note.id = MessageId::kCallSite;
  note.file = "main.src";
  note.line = 12;
  // The list takes a copy, so the note has to be complete before this line.
  m.notes = {note};
  EXPECT_EQ(GnuText(m, "tool"),
            "lib/V.mac:3:9: error: cannot resolve the call 'A.B': no macro library; looked for "
            "'A.mac', '/bin/A.mac'\n"
            "main.src:12: note: in the expansion of the call on this line\n");
  Message warning = Make(MessageId::kLineCut, {}, "<stdin>", 1);
  warning.kind = MessageKind::kWarning;
  EXPECT_EQ(GnuText(warning, "tool"),
            "<stdin>:1: warning: line longer than 255 bytes: cut at 255, the rest of it skipped\n");
  // A cut line is a message DOS never showed, so it has an English form and no console lines.
  EXPECT_TRUE(DosLines(warning).empty());
}

}  // namespace
