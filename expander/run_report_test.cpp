// A run's messages as data, for a caller that shows nothing (a language server): each
// with its kind, place and words, the call sites as notes, and what the platform layer
// said while the run read (warnings) among them.
#include "expander/run_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expander/driver.h"
#include "expander/expander_test_support.h"

namespace {

RunSettings FromMemory(std::vector<MemoryFile> files) {
  RunSettings settings = SettingsFor("/proj/main.src", "/nowhere/bin/brismond");
  settings.memoryFiles = std::move(files);
  settings.writeFiles = false;
  settings.console = false;
  return settings;
}

std::string Place(const Message& m) { return m.file + ":" + std::to_string(m.line); }

TEST(RunReportTest, AQuietRunKeepsEveryMessageAsData) {
  TestRun t(FromMemory({
      {"/proj/main.src", " nop\n Video.Add(ax)\r\n Sound.Beep\r\n" + std::string(300, 'x') + "\r\n"},
      {"/proj/Video.mac", "Add(1,2)\r\n        add @1, @3\r\n.\r\n"},
  }));
  EXPECT_EQ(RunExpansionHosted(&t.run), 1);
  const std::vector<Message>& m = t.run.messages;
  ASSERT_EQ(m.size(), 7u);
  // The reading: a LF alone (its line holds the call, so the call is on line 1) and a cut.
  EXPECT_EQ(m[0].id, MessageId::kLoneLineFeed);
  EXPECT_EQ(Place(m[0]), "/proj/main.src:1");
  EXPECT_EQ(m[1].id, MessageId::kLineCut);
  EXPECT_EQ(Place(m[1]), "/proj/main.src:3");
  // The fault at the library's body line, the call line as its note; shown in each of
  // the two passes on DOS, kept each time here.
  for (int i : {2, 3}) {
    EXPECT_EQ(m[i].id, MessageId::kUnboundReference);
    EXPECT_EQ(Place(m[i]), "/proj/Video.mac:2");
    ASSERT_EQ(m[i].notes.size(), 1u);
    EXPECT_EQ(Place(m[i].notes[0]), "/proj/main.src:1");
  }
  EXPECT_EQ(m[4].id, MessageId::kUnresolvedReport);
  EXPECT_EQ(m[4].words, (std::vector<std::string>{"Video.Add", "Sound.Beep"}));
  EXPECT_EQ(m[5].id, MessageId::kUnresolvedCall);
  EXPECT_EQ(m[5].words, (std::vector<std::string>{"Video.Add", "fails", "/proj/Video.mac"}));
  EXPECT_EQ(m[6].words, (std::vector<std::string>{"Sound.Beep", "no library", "/proj/Sound.mac",
                                                  "/nowhere/bin/Sound.mac"}));
  EXPECT_EQ(Place(m[6]), "/proj/main.src:2");
}

TEST(RunReportTest, ARunTimeErrorOfAQuietRunIsAMessageToo) {
  TestRun t(FromMemory({}));
  EXPECT_EQ(RunExpansionHosted(&t.run), 3);  // no folder /proj on the disk
  ASSERT_EQ(t.run.messages.size(), 1u);
  EXPECT_EQ(t.run.messages[0].id, MessageId::kRunTimeError);
  EXPECT_EQ(t.run.messages[0].words[0], "open");
  EXPECT_EQ(t.run.messages[0].words[1], "/proj/main.src");
  EXPECT_EQ(t.run.messages[0].words[2], "3");
}

}  // namespace
