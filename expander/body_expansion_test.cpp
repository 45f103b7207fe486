// Tests of body expansion: reference syntax, substitution and its messages, local labels,
// the replacement bound, and whole calls expanded from a library in a temporary directory.
#include "expander/body_expansion.h"
#include "tests/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "expander/expander_state.h"
#include "expander/expander_test_support.h"
#include "expander/macro_library.h"

namespace {

using Strings = std::vector<std::string>;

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
    std::ofstream(dir_ + "/Video.mac", std::ios::binary) << kVideoMac;
    NewRun();
  }

  // A fresh run (its libraries read anew), its output in out_.
  void NewRun() {
    Done(&out_);
    run_ = std::make_unique<TestRun>(SettingsFor(dir_ + "/MAIN.SRC", "/nonexistent/bin/brismond"));
    Init(&out_, &run_->run.storage);
  }

  // Expands one call line (the line at index line_index of its pass) into out_, returning
  // what the console showed.
  std::string Expand(const std::string& line, bool* ok, uint32_t line_index = 0) {
    char work[Text::kMax];
    CallSpan span;
    testing::internal::CaptureStdout();
    *ok = RecogniseCall(line.data(), line.size(), work, &span) &&
          ExpandCall(&run_->run, std::string_view(span.text, span.length), line_index,
                     LineOrigin{}, &out_);
    return testing::internal::GetCapturedStdout();
  }

  // The body line expanded by a call whose argument text is arguments (none: no argument
  // list) in a run of its own; *line is the line made, and the console is returned.
  std::string Substitute(const std::string& body, const char* arguments, bool* ok,
                         std::string* line, uint32_t line_index = 0) {
    std::ofstream(dir_ + "/T.mac", std::ios::binary) << "S\r\n" << body << "\r\n.\r\n";
    NewRun();
    std::string call = arguments ? "T.S(" + std::string(arguments) + ")" : "T.S";
    std::string console = Expand(call, ok, line_index);
    *line = out_.tail ? Lines(&out_).back() : "";
    return console;
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
  std::unique_ptr<TestRun> run_;
  LineList out_{};
};

TEST_F(BodyExpansionTest, LocalLabelsCountOnFromTheCounter) {
  run_->run.labelCounter = 5;
  bool ok = false;
  Expand("Video.Loop", &ok);
  Expand("Video.Loop", &ok);
  EXPECT_EQ(run_->run.labelCounter, 7);
  run_->run.labelCounter = 123456;
  Expand("Video.Loop", &ok);
  EXPECT_EQ(Lines(&out_), (Strings{"AGL5: dec cx", "        jnz AGL5", "AGL6: dec cx",
                                   "        jnz AGL6", "AGL123456: dec cx", "        jnz AGL123456"}));
}

// The label number at each count of digits and past the counter's top, where it wraps to
// its lowest value.
TEST_F(BodyExpansionTest, LabelNumbersAtEveryLength) {
  const int32_t counters[] = {0,      9,       10,       99,        100,        999,
                              1000,   99999,   100000,   9999999,   10000000,   999999999,
                              1000000000, 2147483647};
  for (int32_t counter : counters) {
    SCOPED_TRACE(counter);
    NewRun();
    run_->run.labelCounter = counter;
    bool ok = false;
    Expand("Video.Loop", &ok);
    ASSERT_TRUE(ok);
    std::string label = "AGL" + std::to_string(counter);
    EXPECT_EQ(Lines(&out_), (Strings{label + ": dec cx", "        jnz " + label}));
  }
  bool ok = false;
  Expand("Video.Loop", &ok);
  EXPECT_EQ(Lines(&out_).back(), "        jnz AGL-2147483648");
}

struct SubstituteCase {
  const char* line;
  const char* arguments;  // nullptr: no argument list
  bool ok;
  const char* result;   // the line made
  const char* console;  // what was shown
};

TEST_F(BodyExpansionTest, SubstitutesReferences) {
  const SubstituteCase cases[] = {
      {"        add @1, @2", "ax,bx", true, "        add ax, bx", ""},
      {"        mov al, @1!h", "20", true, "        mov al, 20h", ""},
      {"@1!!", "x", true, "x!", ""},
      {"@1.lo", "tbl", true, "tbl.lo", ""},
      {"no reference", "x", true, "no reference", ""},
      {"mov al, @", "x", true, "mov al, @", ""},
      {"@1@", "x", true, "x@", ""},
      {"@1", "@2,dx", true, "dx", ""},
      {"@1", ",", true, "", ""},
      {"@1h", "x", false, "",
       "Macro:1h not found\r\nSource line:7\r\nsource line fault:@1h\r\n"},
      {"@lnext:", "x", false, "",
       "Macro:lnext not found\r\nSource line:7\r\nsource line fault:@lnext:\r\n"},
      {"@01", "x", false, "",
       "Macro:01 not found\r\nSource line:7\r\nsource line fault:@01\r\n"},
      {"@ x", "x", false, "",
       "Macro: not found\r\nSource line:7\r\nsource line fault:@ x\r\n"},
      {"@@", "x", false, "",
       "Macro: not found\r\nSource line:7\r\nsource line fault:@@\r\n"},
      {"@1 @, ", "x", false, "",
       "Macro: not found\r\nSource line:7\r\nsource line fault:x @, \r\n"},
      {"@1", nullptr, false, "", "source line fault:@1\r\n"},
  };
  for (const SubstituteCase& c : cases) {
    SCOPED_TRACE(c.line);
    bool ok = false;
    std::string line;
    std::string console = Substitute(c.line, c.arguments, &ok, &line, 7);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(line, c.result);
    EXPECT_EQ(console, c.console);
  }
}

TEST_F(BodyExpansionTest, AnUnboundReferenceShowsThreeLines) {
  bool ok = true;
  std::string line;
  std::string console = Substitute("        add @1, @3", "ax,bx", &ok, &line, 12);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console,
            "Macro:3 not found\r\nSource line:12\r\nsource line fault:        add ax, @3\r\n");
}

TEST_F(BodyExpansionTest, MessagesAreNotCutWithTheLongLine) {
  std::string body = std::string(250, 'x') + " @2";  // 253 bytes
  bool ok = true;
  std::string line;
  std::string console = Substitute(body, "y", &ok, &line);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "Macro:2 not found\r\nSource line:0\r\nsource line fault:" + body + "\r\n");
}

TEST_F(BodyExpansionTest, LocalLabelsAreBoundWhenFirstMet) {
  run_->run.labelCounter = 3;
  bool ok = false;
  std::string line;
  std::ofstream(dir_ + "/T.mac", std::ios::binary) << "S\r\n@Lb @La @Lb @1\r\n.\r\n";
  testing::internal::CaptureStdout();
  ok = ExpandCall(&run_->run, "T.S(v)", 0, LineOrigin{}, &out_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Lines(&out_), (Strings{"AGL3 AGL4 AGL3 v"}));
  EXPECT_EQ(run_->run.labelCounter, 5);
}

TEST_F(BodyExpansionTest, ALabelBindsIntoAnEmptyListThenReferencesReport) {
  // The probe for the label is silent; afterwards the list is not empty, so the
  // unbound parameter shows all three lines.
  bool ok = true;
  std::string line;
  std::string console = Substitute("@Lx: @1", nullptr, &ok, &line);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "Macro:1 not found\r\nSource line:0\r\nsource line fault:AGL0: @1\r\n");
}

// Each replacement is scanned again, so a value that brings its own reference back
// rewrites the line for ever: after a thousand replacements the line fails as it stands.
TEST_F(BodyExpansionTest, ASelfReferenceEndsByTheBound) {
  bool ok = true;
  std::string line;
  std::string console = Substitute("mov @1", "@1", &ok, &line);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "source line fault:mov @1\r\n");
  console = Substitute("@1", "@1!x", &ok, &line);  // grows to 255, then runs on
  EXPECT_FALSE(ok);
  ASSERT_GT(console.size(), 20u);
  EXPECT_EQ(console.size(), std::string("source line fault:\r\n").size() + 255);
  // Two references that bring each other back: a thousand replacements, then the fault
  // shows the line after the last of them.
  console = Substitute("@1", "@2,@1", &ok, &line);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "source line fault:@1\r\n");
  // A label met after the bound is never bound: the counter stays.
  console = Substitute("@1 @Lx", "@1", &ok, &line);
  EXPECT_FALSE(ok);
  EXPECT_EQ(run_->run.labelCounter, 0);
}

TEST_F(BodyExpansionTest, ExpandsTheFillExampleFromItsLibrary) {
  run_->run.labelCounter = 5;
  bool ok = false;
  EXPECT_EQ(Expand("        Video.Fill(80)", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(run_->run.labelCounter, 6);
  EXPECT_EQ(Expand("        Video.Fill()", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Lines(&out_),
            (Strings{"        mov cx, 80", "        mov al, 20h", "AGL5:", "        stosb",
                     "        loop AGL5", "        mov cx, 1", "        mov al, 20h", "AGL6:",
                     "        stosb", "        loop AGL6"}));
}

// Every line made carries its body line's place in the library and the expansion's
// number; the expansion records the call line's origin.
TEST_F(BodyExpansionTest, MadeLinesKnowTheirBodyLinesAndTheirExpansion) {
  bool ok = false;
  LineOrigin call{4, 0, 0};
  ASSERT_TRUE(ExpandCall(&run_->run, "Video.Print(m)", 3, call, &out_));
  ASSERT_TRUE(ExpandCall(&run_->run, "Video.Fill", 5, LineOrigin{7, 1, 0}, &out_));
  (void)ok;
  std::vector<uint32_t> lines, expansions;
  for (const LineNode* node = out_.head; node; node = node->next) {
    lines.push_back(node->origin.line);
    expansions.push_back(node->origin.expansion);
    EXPECT_EQ(run_->run.files.read[node->origin.file].name, dir_ + "/Video.mac");
  }
  EXPECT_EQ(lines, (std::vector<uint32_t>{9, 10, 2, 3, 4, 5, 6}));
  EXPECT_EQ(expansions, (std::vector<uint32_t>{1, 1, 2, 2, 2, 2, 2}));
  ASSERT_EQ(run_->run.expansions.count, 3u);
  EXPECT_EQ(ExpansionAt(run_->run.expansions, 1).call.line, 4u);
  EXPECT_EQ(ExpansionAt(run_->run.expansions, 2).call.line, 7u);
  EXPECT_EQ(ExpansionAt(run_->run.expansions, 2).call.expansion, 1u);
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
  EXPECT_EQ(run_->run.labelCounter, 0);
}

TEST_F(BodyExpansionTest, AFailingBodyLineKeepsTheLinesBeforeIt) {
  bool ok = true;
  EXPECT_EQ(Expand("        Video.Add(ax,bx)", &ok, 12),
            "Macro:3 not found\r\nSource line:12\r\nsource line fault:        add ax, @3\r\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Lines(&out_), (Strings{"        push ax"}));
  // The message is data too: one fault, with its words.
  ASSERT_EQ(run_->run.messages.size(), 1u);
  const Message& m = run_->run.messages[0];
  EXPECT_EQ(m.kind, MessageKind::kError);
  EXPECT_EQ(m.id, MessageId::kUnboundReference);
  EXPECT_EQ(m.words, (Strings{"3", "12", "        add ax, @3", "1"}));
}

TEST_F(BodyExpansionTest, NothingBoundShowsOnlyTheFaultLine) {
  std::ofstream(dir_ + "/Bare.mac", std::ios::binary) << "Use\r\n  mov ax, @1\r\n.\r\n";
  bool ok = true;
  EXPECT_EQ(Expand("Bare.Use", &ok), "source line fault:  mov ax, @1\r\n");
  EXPECT_FALSE(ok);
}

}  // namespace
