// Directory listings learned once: the one entry matching by case, none for two or none,
// and what is forgotten is listed again.
#include "common/listing_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scratch_dir.h"

namespace {

void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

TEST(ListingCacheTest, TheOneEntryThatMatchesByCase) {
  ScratchDir scratch;
  std::string dir = scratch.path + "/";
  Touch(dir + "Video.mac");
  Touch(dir + "x");
  Touch(dir + "both.txt");
  Touch(dir + "BOTH.txt");
  bool case_counts = std::distance(std::filesystem::directory_iterator(scratch.path),
                                   std::filesystem::directory_iterator()) == 4;
  struct Case {
    const char* part;
    const char* match;  // nullptr: none
  };
  const Case cases[] = {
      {"VIDEO.MAC", "Video.mac"}, {"video.mac", "Video.mac"}, {"X", "x"},
      {"none", nullptr},          {"Video.ma", nullptr},      {"VIDEO.MAC\xe9", nullptr},
      {"Both.Txt", case_counts ? nullptr : "both.txt"},
  };
  ListingCache cache;
  for (const Case& c : cases) {
    const std::string* found = CaseBlindMatch(&cache, dir, c.part);
    if (!c.match) {
      EXPECT_EQ(found, nullptr) << c.part << " matched " << *found;
    } else {
      ASSERT_NE(found, nullptr) << c.part;
      EXPECT_EQ(*found, c.match) << c.part;
    }
  }
  // A directory that cannot be listed has no entries.
  EXPECT_EQ(CaseBlindMatch(&cache, dir + "none/", "x"), nullptr);
}

TEST(ListingCacheTest, WhatIsForgottenIsListedAgain) {
  ScratchDir scratch;
  std::string dir = scratch.path + "/";
  ListingCache cache;
  EXPECT_EQ(CaseBlindMatch(&cache, dir, "NEW.INC"), nullptr);
  Touch(dir + "new.inc");
  EXPECT_EQ(CaseBlindMatch(&cache, dir, "NEW.INC"), nullptr);  // kept as learned
  ForgetListings(&cache);
  const std::string* found = CaseBlindMatch(&cache, dir, "NEW.INC");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, "new.inc");
}

}  // namespace
