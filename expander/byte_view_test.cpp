// The hash of names: names that differ only in a few middle bytes spread over the buckets.
#include "expander/byte_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

// Library paths and call names made by local labels differ only in a few bytes in their
// middle; they must spread over the buckets, or each lookup walks a chain of them all.
TEST(ViewHashTest, NamesThatDifferInTheMiddleSpreadOverBuckets) {
  std::unordered_map<std::string, int, ViewHash, std::equal_to<>> names;
  for (int i = 0; i < 20000; ++i) {
    std::string number = std::to_string(10000 + i);
    names.emplace("/work/project/build/bin/AGL" + number + "\xff\xbaq\xdeQ.mac", i);
    names.emplace("Video" + number + "Object.FillTheScreenWithSpaces", i);
  }
  size_t longest = 0;
  for (size_t b = 0; b < names.bucket_count(); ++b) longest = std::max(longest, names.bucket_size(b));
  EXPECT_LE(longest, 12u);
  EXPECT_EQ(names.find(std::string_view("Video10005Object.FillTheScreenWithSpaces"))->second, 5);
}
