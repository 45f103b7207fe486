// Tests of call resolution: a name is looked up and prepared once per run, a name without
// a definition is remembered as such, and a prepared body knows its library lines.
#include "expander/call_resolution.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "expander/expander_test_support.h"
#include "tests/scratch_dir.h"

namespace {

class CallResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(scratch_.path + "/Video.mac", std::ios::binary)
        << "; screen\r\nPrint(0,7) ; shows\r\n mov si, @1\r\n mov bl, @2.x\r\n.\r\n";
  }
  const PreparedDefinition* Resolve(TestRun* t, const std::string& object,
                                    const std::string& method) {
    std::string name = object + "." + method;
    return ResolveCall(&t->run.resolved, &t->run.libraries, &t->run.files, name, object, method);
  }
  ScratchDir scratch_;
};

TEST_F(CallResolutionTest, APreparedDefinitionHasItsDefaultsPiecesAndLines) {
  TestRun t(SettingsFor(scratch_.path + "/main.src", "/nonexistent/brismond"));
  const PreparedDefinition* d = Resolve(&t, "Video", "Print");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->header.view(), "Print(0,7) ; shows");
  EXPECT_EQ(d->headerArguments.view(), "0,7");
  ASSERT_EQ(d->defaults.size(), 2u);
  EXPECT_EQ(d->defaults[1].view(), "7");
  ASSERT_EQ(d->lines.size(), 2u);
  EXPECT_EQ(d->headerLine, 2u);
  EXPECT_EQ(d->lines[0].line, 3u);
  EXPECT_EQ(d->lines[1].line, 4u);
  EXPECT_FALSE(d->lines[0].literalDot);
  EXPECT_TRUE(d->lines[1].literalDot);  // ".x" follows the reference
  EXPECT_EQ(t.run.files.read[d->file].name, scratch_.path + "/Video.mac");
}

TEST_F(CallResolutionTest, EachNameIsResolvedOncePerRun) {
  TestRun t(SettingsFor(scratch_.path + "/main.src", "/nonexistent/brismond"));
  const PreparedDefinition* first = Resolve(&t, "Video", "Print");
  std::ofstream(scratch_.path + "/Video.mac", std::ios::binary) << "Print\r\n changed\r\n.\r\n";
  EXPECT_EQ(Resolve(&t, "Video", "Print"), first);  // answered from memory
  EXPECT_EQ(Resolve(&t, "Video", "Scroll"), nullptr);
  EXPECT_EQ(Resolve(&t, "Video", "Scroll"), nullptr);
  EXPECT_EQ(t.run.resolved.byName.size(), 2u);
  EXPECT_EQ(t.run.files.read.size(), 1u);  // the library was read once
  // A new run reads the library again.
  TestRun next(SettingsFor(scratch_.path + "/main.src", "/nonexistent/brismond"));
  const PreparedDefinition* again = Resolve(&next, "Video", "Print");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->lines[0].text.view(), " changed");
}

// Names that differ in a byte or two, more than the first table holds: each is answered
// with its own definition (or none) after the table has grown, and resolved once.
TEST_F(CallResolutionTest, ManyNamesKeepTheirOwnDefinitions) {
  std::string library;
  for (int k = 0; k < 300; k += 2) library += "M" + std::to_string(k) + "\r\n x" + std::to_string(k) + "\r\n.\r\n";
  std::ofstream(scratch_.path + "/Many.mac", std::ios::binary) << library;
  TestRun t(SettingsFor(scratch_.path + "/main.src", "/nonexistent/brismond"));
  std::vector<const PreparedDefinition*> first;
  for (int k = 0; k < 300; ++k) first.push_back(Resolve(&t, "Many", "M" + std::to_string(k)));
  for (int k = 0; k < 300; ++k) {
    SCOPED_TRACE(k);
    const PreparedDefinition* d = Resolve(&t, "Many", "M" + std::to_string(k));
    EXPECT_EQ(d, first[k]);
    if (k % 2) {
      EXPECT_EQ(d, nullptr);
    } else {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->lines[0].text.view(), " x" + std::to_string(k));
    }
  }
  EXPECT_EQ(t.run.resolved.byName.size(), 300u);
}

}  // namespace
