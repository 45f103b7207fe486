// Tests of body expansion: reference syntax, substitution and its messages, local labels,
// the replacement bound, and whole calls expanded from a library in a temporary directory.
#include "expander/body_expansion.h"
#include "common/scratch_dir_for_tests.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "expander/expander_state.h"
#include "expander/macro_library.h"

namespace {

using Strings = std::vector<std::string>;

Strings Lines(LineList* list) {
  Strings lines;
  for (uint32_t i = 0; i < Count(list); ++i) lines.push_back(Get(list, i).str());
  return lines;
}

void AddAll(LineList* list, const Strings& lines) {
  for (const std::string& line : lines) Add(list, Text(line));
}

const char kVideoMac[] =
    "Fill(1,20)\r\n"
    "        mov cx, @1\r\n"
    "        mov al, @2!h\r\n"
    "@Lnext:\r\n"
    "        stosb\r\n"
    "        loop @Lnext\r\n"
    ".\r\n"
    "Print(0,7)\r\n"
    "        mov si, @1\r\n"
    "        mov bl, @2\r\n"
    ".\r\n"
    "Nothing\r\n"
    ".\r\n"
    "Add\r\n"
    "        push ax\r\n"
    "        add @1, @3\r\n"
    "        pop ax\r\n"
    ".\r\n"
    "Loop\r\n"
    "@Ltop: dec cx\r\n"
    "        jnz @Ltop\r\n"
    ".\r\n";

class BodyExpansionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetExpanderState();
    ForgetMacroLibraries();
    Init(&params_);
    Init(&out_);
    std::ofstream(dir_ + "/Video.mac", std::ios::binary) << kVideoMac;
    CommandLineSet({dir_ + "/MAIN.SRC"}, "/nonexistent/bin/brismond");
  }
  void TearDown() override {
    Done(&params_);
    Done(&out_);
    Done(&state.boundParams);
    Done(&state.macroBody);
    ForgetMacroLibraries();
  }

  // Runs SubstituteLine on line with the bindings, returning what the console showed.
  std::string Substitute(std::string* line, const Strings& bindings, bool* ok) {
    Clear(&params_);
    AddAll(&params_, bindings);
    Text text(*line);
    testing::internal::CaptureStdout();
    *ok = SubstituteLine(&text, &params_);
    std::string console = testing::internal::GetCapturedStdout();
    *line = text.str();
    return console;
  }

  // Expands one call line into out_, returning what the console showed.
  std::string Expand(const std::string& line, bool* ok) {
    testing::internal::CaptureStdout();
    *ok = ExpandCall(Text(line), &out_);
    return testing::internal::GetCapturedStdout();
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
  LineList params_{};
  LineList out_{};
};

TEST_F(BodyExpansionTest, IdentCharsAreAsciiLettersAndDigits) {
  for (int c = 0; c < 256; ++c) {
    bool expected = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    EXPECT_EQ(IsIdentChar(static_cast<char>(c)), expected) << c;
  }
}

TEST_F(BodyExpansionTest, LocalLabelsCountOnFromTheCounter) {
  state.labelCounter = 5;
  EXPECT_EQ(NewLocalLabel().str(), "AGL5");
  EXPECT_EQ(NewLocalLabel().str(), "AGL6");
  EXPECT_EQ(state.labelCounter, 7);
  state.labelCounter = 123456;
  EXPECT_EQ(NewLocalLabel().str(), "AGL123456");
}

struct ReferenceCase {
  const char* line;
  bool found;
  const char* prefix;
  const char* name;
  const char* suffix;
};

TEST_F(BodyExpansionTest, FindsTheFirstReference) {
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
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.line);
    state.refPrefix = "old";
    state.refSuffix = "old";
    EXPECT_EQ(FindReference(Text(c.line)), c.found);
    EXPECT_EQ(state.refName.str(), c.name);
    if (c.found) {
      EXPECT_EQ(state.refPrefix.str(), c.prefix);
      EXPECT_EQ(state.refSuffix.str(), c.suffix);
    }
  }
  // An "@" at the very end is no reference.
  EXPECT_FALSE(FindReference("mov al, @"));
}

struct SubstituteCase {
  const char* line;
  Strings bindings;
  bool ok;
  const char* result;   // the line afterwards
  const char* console;  // what was shown
};

TEST_F(BodyExpansionTest, SubstitutesReferences) {
  state.currentLineIndex = 7;
  const SubstituteCase cases[] = {
      {"        add @1, @2", {"1", "ax", "2", "bx"}, true, "        add ax, bx", ""},
      {"        mov al, @1!h", {"1", "20"}, true, "        mov al, 20h", ""},
      {"@1!!", {"1", "x"}, true, "x!", ""},
      {"@1.lo", {"1", "tbl"}, true, "tbl.lo", ""},
      {"no reference", {"1", "x"}, true, "no reference", ""},
      {"mov al, @", {"1", "x"}, true, "mov al, @", ""},
      {"@1@", {"1", "x"}, true, "x@", ""},
      {"@1", {"1", "@2", "2", "dx"}, true, "dx", ""},
      {"@1", {"1", ""}, true, "", ""},
      {"@1,@1", {"1", "a", "1", "b"}, true, "a,a", ""},
      {"@1h", {"1", "x"}, false, "@1h",
       "Macro:1h not found\r\nSource line:7\r\nsource line fault:@1h\r\n"},
      {"@lnext:", {"1", "x"}, false, "@lnext:",
       "Macro:lnext not found\r\nSource line:7\r\nsource line fault:@lnext:\r\n"},
      {"@01", {"1", "x"}, false, "@01",
       "Macro:01 not found\r\nSource line:7\r\nsource line fault:@01\r\n"},
      {"@ x", {"1", "x"}, false, "@ x",
       "Macro: not found\r\nSource line:7\r\nsource line fault:@ x\r\n"},
      {"@@", {"1", "x"}, false, "@@",
       "Macro: not found\r\nSource line:7\r\nsource line fault:@@\r\n"},
      {"@1 @, ", {"1", "x"}, false, "x @, ",
       "Macro: not found\r\nSource line:7\r\nsource line fault:x @, \r\n"},
      {"@1", {}, false, "@1", "source line fault:@1\r\n"},
  };
  for (const SubstituteCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    bool ok = false;
    std::string console = Substitute(&line, c.bindings, &ok);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(line, c.result);
    EXPECT_EQ(console, c.console);
  }
}

TEST_F(BodyExpansionTest, AnUnboundReferenceShowsThreeLines) {
  state.currentLineIndex = 12;
  std::string line = "        add @1, @3";
  bool ok = true;
  std::string console = Substitute(&line, {"1", "ax", "2", "bx"}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console,
            "Macro:3 not found\r\nSource line:12\r\nsource line fault:        add ax, @3\r\n");
}

TEST_F(BodyExpansionTest, MessagesAreNotCutWithTheLongLine) {
  std::string body(250, 'x');
  std::string line = body + " @1";  // 253 bytes
  bool ok = true;
  std::string console = Substitute(&line, {"2", "y"}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "Macro:1 not found\r\nSource line:0\r\nsource line fault:" + line + "\r\n");
}

TEST_F(BodyExpansionTest, LocalLabelsAreBoundWhenFirstMet) {
  state.labelCounter = 3;
  Clear(&params_);
  Text line("@Lb @La @Lb @1");
  AddAll(&params_, {"1", "v"});
  EXPECT_TRUE(SubstituteLine(&line, &params_));
  EXPECT_EQ(line.str(), "AGL3 AGL4 AGL3 v");
  EXPECT_EQ(Lines(&params_), (Strings{"1", "v", "Lb", "AGL3", "La", "AGL4"}));
  EXPECT_EQ(state.labelCounter, 5);
  EXPECT_TRUE(state.reportMissing);
}

TEST_F(BodyExpansionTest, ALabelBindsIntoAnEmptyListThenReferencesReport) {
  // The probe for the label is silent; afterwards the list is not empty, so the
  // unbound parameter shows all three lines.
  std::string line = "@Lx: @1";
  bool ok = true;
  std::string console = Substitute(&line, {}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "Macro:1 not found\r\nSource line:0\r\nsource line fault:AGL0: @1\r\n");
  EXPECT_EQ(Lines(&params_), (Strings{"Lx", "AGL0"}));
}

// Bindings 1 = '@2', 2 = '@3', ..., n-1 = '@n', n = last: '@1' takes n replacements.
Strings Chain(int n, const std::string& last) {
  Strings bindings;
  for (int k = 1; k <= n; ++k) {
    bindings.push_back(std::to_string(k));
    bindings.push_back(k < n ? "@" + std::to_string(k + 1) : last);
  }
  return bindings;
}

TEST_F(BodyExpansionTest, AThousandReplacementsInOneLineSucceed) {
  std::string line = "@1";
  bool ok = false;
  std::string console = Substitute(&line, Chain(1000, "done"), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(line, "done");
  EXPECT_EQ(console, "");
}

TEST_F(BodyExpansionTest, TheReplacementAfterTheThousandthFailsTheLine) {
  std::string line = "@1";
  bool ok = true;
  std::string console = Substitute(&line, Chain(1001, "done"), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(line, "@1001");
  EXPECT_EQ(console, "source line fault:@1001\r\n");
}

TEST_F(BodyExpansionTest, TheBoundComesBeforeALabelProbe) {
  std::string line = "@1";
  bool ok = true;
  std::string console = Substitute(&line, Chain(1000, "@Lx"), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "source line fault:@Lx\r\n");
  EXPECT_EQ(state.labelCounter, 0);
  EXPECT_EQ(Count(&params_), 2000);
}

TEST_F(BodyExpansionTest, ASelfReferenceEndsByTheBound) {
  std::string line = "mov @1";
  bool ok = true;
  std::string console = Substitute(&line, {"1", "@1"}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "source line fault:mov @1\r\n");
  line = "@1";
  console = Substitute(&line, {"1", "@1!x"}, &ok);  // grows to 255, then runs on
  EXPECT_FALSE(ok);
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(console, "source line fault:" + line + "\r\n");
}

TEST_F(BodyExpansionTest, ABodyStopsAtItsFirstFailingLine) {
  LineList body;
  Init(&body);
  AddAll(&body, {"one @1", "two @2", "three @1"});
  AddAll(&params_, {"1", "a"});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ExpandBody(&body, &params_, &out_));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Lines(&out_), (Strings{"one a"}));
  Clear(&out_);
  Clear(&body);
  EXPECT_TRUE(ExpandBody(&body, &params_, &out_));
  EXPECT_EQ(Count(&out_), 0);
  Done(&body);
}

TEST_F(BodyExpansionTest, TheFillExampleGainsItsLabelPair) {
  LineList body;
  Init(&body);
  AddAll(&body, {"        mov cx, @1", "        mov al, @2!h", "@Lnext:", "        stosb",
                 "        loop @Lnext"});
  AddAll(&params_, {"1", "80", "2", "20"});
  state.labelCounter = 5;
  EXPECT_TRUE(ExpandBody(&body, &params_, &out_));
  EXPECT_EQ(Lines(&out_), (Strings{"        mov cx, 80", "        mov al, 20h", "AGL5:",
                                   "        stosb", "        loop AGL5"}));
  EXPECT_EQ(Lines(&params_), (Strings{"1", "80", "2", "20", "Lnext", "AGL5"}));
  EXPECT_EQ(state.labelCounter, 6);
  Done(&body);
}

TEST_F(BodyExpansionTest, ExpandsTheFillExampleFromItsLibrary) {
  state.labelCounter = 5;
  bool ok = false;
  EXPECT_EQ(Expand("        Video.Fill(80)", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(state.objectName.str(), "Video");
  EXPECT_EQ(state.methodName.str(), "Fill");
  EXPECT_EQ(state.argumentText.str(), "80");
  EXPECT_EQ(state.labelCounter, 6);
  EXPECT_EQ(Expand("        Video.Fill()", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Lines(&out_),
            (Strings{"        mov cx, 80", "        mov al, 20h", "AGL5:", "        stosb",
                     "        loop AGL5", "        mov cx, 1", "        mov al, 20h", "AGL6:",
                     "        stosb", "        loop AGL6"}));
  EXPECT_EQ(Count(&state.boundParams), 0);
  EXPECT_EQ(Count(&state.macroBody), 0);
}

TEST_F(BodyExpansionTest, OneLabelNameGetsOneLabelPerCall) {
  bool ok = false;
  Expand("Video.Loop", &ok);
  EXPECT_TRUE(ok);
  Expand("Video.Loop", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Lines(&out_),
            (Strings{"AGL0: dec cx", "        jnz AGL0", "AGL1: dec cx", "        jnz AGL1"}));
}

TEST_F(BodyExpansionTest, TheWholeCallLineIsReplaced) {
  bool ok = false;
  EXPECT_EQ(Expand("start: Video.Print(msg) ; greet", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Lines(&out_), (Strings{"        mov si, msg", "        mov bl, 7"}));
}

TEST_F(BodyExpansionTest, AnEmptyBodyMakesTheCallVanish) {
  bool ok = false;
  EXPECT_EQ(Expand("        Video.Nothing", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Count(&out_), 0);
}

TEST_F(BodyExpansionTest, LinesWithoutACallOrDefinitionAreLeftSilently) {
  bool ok = true;
  EXPECT_EQ(Expand("        mov ax, bx", &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Expand("        Video.Scroll(1)", &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Expand("        Sound.Beep", &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Count(&out_), 0);
  EXPECT_EQ(state.labelCounter, 0);
}

TEST_F(BodyExpansionTest, AFailingBodyLineKeepsTheLinesBeforeIt) {
  state.currentLineIndex = 12;
  bool ok = true;
  EXPECT_EQ(Expand("        Video.Add(ax,bx)", &ok),
            "Macro:3 not found\r\nSource line:12\r\nsource line fault:        add ax, @3\r\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Lines(&out_), (Strings{"        push ax"}));
  EXPECT_EQ(Count(&state.boundParams), 0);
  EXPECT_EQ(Count(&state.macroBody), 0);
}

TEST_F(BodyExpansionTest, NothingBoundShowsOnlyTheFaultLine) {
  std::ofstream(dir_ + "/Bare.mac", std::ios::binary) << "Use\r\n  mov ax, @1\r\n.\r\n";
  bool ok = true;
  EXPECT_EQ(Expand("Bare.Use", &ok), "source line fault:  mov ax, @1\r\n");
  EXPECT_FALSE(ok);
}

}  // namespace
