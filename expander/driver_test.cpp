// The driver's pieces that stand alone: output names, call collection, include order and
// the calls of a pass.
#include "expander/driver.h"

#include "expander/expander_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "expander/expander_test_support.h"
#include "tests/scratch_dir.h"

TEST(ChangeExtensionTest, OutputNames) {
  struct Case {
    const char* source;
    const char* output;
  };
  const std::vector<Case> cases = {
      {"TEST.MAS", "TEST.asm"},         {"TEST", "TESTasm"},
      {"TEST.", "TEST.asm"},            {"..\\SRC\\TEST.MAS", "..\\SRC\\TEST.asm"},
      {"src/main.src", "src/main.asm"}, {"", "asm"},
      // Only the last part's "." counts: a directory's never moves the output elsewhere.
      {"V1.0\\TEST", "V1.0\\TESTasm"},  {"..\\TEST", "..\\TESTasm"},
      {"v1.2/boot", "v1.2/bootasm"},     {"a.b\\C.D", "a.b\\C.asm"},
      {"MAIN.SRC", "MAIN.asm"},          {"./x", "./xasm"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangeExtension(c.source, "asm"), c.output) << c.source;
  // The result is never cut: a name too long for DOS must open nothing, not another file.
  EXPECT_EQ(ChangeExtension(std::string(254, 'x'), "asm").size(), 257u);
}

namespace {

// The first collections of a run may be answered from what was collected before; a text
// that changed in between, or a list that already holds names, must still come out right.
TEST(CollectCallsTest, RepeatedCollectionsFollowTheText) {
  TestRun t;
  LineList text, a, b, c;
  for (LineList* list : {&text, &a, &b, &c}) Init(list, &t.run.storage);
  AddLines(&text, {"        Video.Print(a)", "nop", "x Mem.Get(1) ; note"});
  CollectCalls(&text, &a);
  EXPECT_EQ(Lines(&a), (std::vector<std::string>{"Video.Print", "Mem.Get"}));
  CollectCalls(&text, &b);
  EXPECT_EQ(Lines(&b), Lines(&a));
  DropFirstLine(&text);
  Add(&text, Text("Keyb.Wait"));
  Add(&c, Text("kept"));
  CollectCalls(&text, &c);
  EXPECT_EQ(Lines(&c), (std::vector<std::string>{"kept", "Mem.Get", "Keyb.Wait"}));
}

// Each name collected carries the origin of the line that holds its call.
TEST(CollectCallsTest, NamesCarryTheirLinesOrigins) {
  TestRun t;
  LineList text, names;
  Init(&text, &t.run.storage);
  Init(&names, &t.run.storage);
  Add(&text, Text("nop"), LineOrigin{1, 0, 0});
  Add(&text, Text(" A.B"), LineOrigin{2, 5, 0});
  CollectCalls(&text, &names);
  ASSERT_EQ(Count(&names), 1);
  EXPECT_EQ(names.head->origin.line, 2u);
  EXPECT_EQ(names.head->origin.expansion, 5u);
}

// A pass takes each line's call from the collection before it; include lines (whose file
// name with its "." counts as a call there) must not put the later lines out of step.
TEST(ExpandUntilStableTest, CallsBehindIncludeLinesAreExpanded) {
  ScratchDir scratch;
  std::ofstream(scratch.path + "/Lib.mac", std::ios::binary) << "Op(0)\r\n  mov ax, @1\r\n.\r\n";
  std::ofstream(scratch.path + "/s.inc", std::ios::binary) << "included\r\n";
  TestRun t(SettingsFor(scratch.path + "/main.src", "/nonexistent/brismond"));
  std::string include = "#" + scratch.path + "/s.inc";
  AddLines(&t.run.text, {include, "  Lib.Op(1)", include, "  Lib.Op(2)"});
  ExpandUntilStable(&t.run, nullptr);
  EXPECT_TRUE(t.run.unresolved.empty());
  EXPECT_EQ(Lines(&t.run.text),
            (std::vector<std::string>{"  mov ax, 1", "  mov ax, 2", "included", "included"}));
}

}  // namespace
