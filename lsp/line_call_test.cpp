// The call a line holds, recognised by the expander's own rules and cut into its parts,
// with the columns of the line it stands in, for the places the editor marks.
#include "lsp/line_call.h"

#include <gtest/gtest.h>

namespace {

TEST(LineCallTest, CallsAndTheirColumns) {
  struct Case {
    const char* line;
    size_t begin, end;
    const char* object;
    const char* method;
    const char* arguments;
  } cases[] = {
      {"        Video.Print(msg, 7)   ; show it", 8, 27, "Video", "Print", "msg, 7"},
      {"start:  Video.Clear", 8, 19, "Video", "Clear", ""},
      {"\tVideo.Print(a)", 1, 15, "Video", "Print", "a"},          // the tab is left out: the name is found
      {"x!Video.Print(a)!y", 2, 16, "Video", "Print", "a"},
      // The working copy was built (the ")" between quotes left out): the name is marked.
      {"        Obj.M(\"x)\",y)", 8, 13, "Obj", "M", "\"x\",y"},
  };
  for (const Case& c : cases) {
    LineCall call;
    ASSERT_TRUE(CallInLine(c.line, &call)) << c.line;
    EXPECT_EQ(call.begin, c.begin) << c.line;
    EXPECT_EQ(call.end, c.end) << c.line;
    EXPECT_EQ(call.object.str(), c.object) << c.line;
    EXPECT_EQ(call.method.str(), c.method) << c.line;
    EXPECT_EQ(call.arguments.str(), c.arguments) << c.line;
  }
  LineCall call;
  EXPECT_FALSE(CallInLine("        mov ax, 1 ; a.b", &call));
  EXPECT_FALSE(CallInLine("        db \"Done.\",13,10", &call));
}

}  // namespace
