// The driver's pieces that stand alone: output names, call collection, include order and
// the calls of a pass.
#include "expander/driver.h"

#include "expander/expander_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/scratch_dir_for_tests.h"
#include "expander/macro_library.h"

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

std::vector<std::string> Names(LineList* list) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < Count(list); ++i) names.push_back(Get(list, i).str());
  return names;
}

// The first collections of a run may be answered from what was collected before; a text
// that changed in between, or a list that already holds names, must still come out right.
TEST(CollectCallsTest, RepeatedCollectionsFollowTheText) {
  ResetExpanderState();
  LineList text, a, b, c, d;
  for (LineList* list : {&text, &a, &b, &c, &d}) Init(list);
  Add(&text, Text("        Video.Print(a)"));
  Add(&text, Text("nop"));
  Add(&text, Text("x Mem.Get(1) ; note"));
  CollectCalls(&text, &a);
  EXPECT_EQ(Names(&a), (std::vector<std::string>{"Video.Print", "Mem.Get"}));
  state.callText = Text("changed");
  CollectCalls(&text, &b);
  EXPECT_EQ(Names(&b), Names(&a));
  EXPECT_EQ(state.callText.str(), "Mem.Get(1)");
  EXPECT_EQ(state.callName.str(), "Mem.Get");

  SetAt(&text, Text("Keyb.Wait"), 1);
  Add(&c, Text("kept"));
  CollectCalls(&text, &c);
  EXPECT_EQ(Names(&c), (std::vector<std::string>{"kept", "Video.Print", "Keyb.Wait", "Mem.Get"}));
  Delete(&text, 0);
  CollectCalls(&text, &d);
  EXPECT_EQ(Names(&d), (std::vector<std::string>{"Keyb.Wait", "Mem.Get"}));
  for (LineList* list : {&text, &a, &b, &c, &d}) Done(list);
}

TEST(CollectCallsTest, ChangedTextBetweenTheFirstTwoCollections) {
  ResetExpanderState();
  LineList text, a, b;
  for (LineList* list : {&text, &a, &b}) Init(list);
  Add(&text, Text("A.B"));
  CollectCalls(&text, &a);
  SetAt(&text, Text("C.D"), 0);
  CollectCalls(&text, &b);
  EXPECT_EQ(Names(&b), (std::vector<std::string>{"C.D"}));
  for (LineList* list : {&text, &a, &b}) Done(list);
}

}  // namespace

namespace {

// A pass takes each line's call from the collection before it; include lines (whose file
// name with its "." counts as a call there) must not put the later lines out of step.
TEST(ExpandUntilStableTest, CallsBehindIncludeLinesAreExpanded) {
  ScratchDir scratch;
  std::ofstream(scratch.path + "/Lib.mac", std::ios::binary) << "Op(0)\r\n  mov ax, @1\r\n.\r\n";
  std::ofstream(scratch.path + "/s.inc", std::ios::binary) << "included\r\n";
  CommandLineSet({scratch.path + "/main.src"}, "/nonexistent/brismond");
  ResetExpanderState();
  ForgetMacroLibraries();
  std::string include = "#" + scratch.path + "/s.inc";
  for (const char* line : {include.c_str(), "  Lib.Op(1)", include.c_str(), "  Lib.Op(2)"})
    Add(&state.sourceLines, Text(line));
  ExpandUntilStable(&state.sourceLines, &state.passOutput);
  EXPECT_EQ(Count(&state.previousCalls), 0);
  EXPECT_EQ(Names(&state.sourceLines),
            (std::vector<std::string>{"  mov ax, 1", "  mov ax, 2", "included", "included"}));
  Done(&state.sourceLines);
  Done(&state.passOutput);
  Done(&state.previousCalls);
  ForgetMacroLibraries();
}

}  // namespace
