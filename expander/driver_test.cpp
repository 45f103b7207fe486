// The driver's pieces that stand alone: output names, call collection and include order.
#include "expander/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ChangeExtensionTest, OutputNames) {
  struct Case {
    const char* source;
    const char* output;
  };
  const std::vector<Case> cases = {
      {"TEST.MAS", "TEST.asm"},         {"TEST", "TESTasm"},
      {"TEST.", "TEST.asm"},            {"..\\SRC\\TEST.MAS", "..\\SRC\\TEST.asm"},
      {"V1.0\\TEST", "V1.asm"},         {"..\\TEST", "..asm"},
      {"src/main.src", "src/main.asm"}, {"", "asm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChangeExtension(Text(c.source), Text("asm")), Text(c.output)) << c.source;
  // The result keeps at most 255 bytes.
  EXPECT_EQ(ChangeExtension(Text(std::string(254, 'x')), Text("asm")).size(), 255u);
}
