// Tests of the DOS directory search: wildcard matching, the order of found names, and the
// listing of a real directory (regular files only, hidden ones included, directory part kept).
#include "common/dos_search.h"
#include "tests/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct MatchCase {
  const char* mask;
  const char* name;
  bool matches;
};

const MatchCase kMatchCases[] = {
    // Extension masks.
    {"*.spr", "a.spr", true},
    {"*.spr", "LONGSPRITENAME.SPR", true},
    {"*.spr", "a.sp", false},
    {"*.spr", "a.sprx", false},
    {"*.spr", "spr", false},
    {"*.spr", "a.b.spr", true},  // the extension is what follows the last "."
    {"*.spr", ".spr", true},     // a hidden name: empty name part, extension "spr"
    {"*.spr", ".hidden.spr", true},
    // Everything.
    {"*.*", "a.spr", true},
    {"*.*", "noext", true},
    {"*.*", ".profile", true},
    {"*.*", "a.b.c", true},
    // "?" matches one byte, or the padding once its part has ended.
    {"A?.SPR", "A.spr", true},
    {"A?.SPR", "AB.spr", true},
    {"A?.SPR", "ABC.spr", false},
    {"A?.SPR", ".spr", false},
    {"??.?", "x.", true},
    {"??.?", "xy.z", true},
    {"??.?", "xy.zz", false},
    {"a?c.spr", "abc.spr", true},
    {"a?c.spr", "ac.spr", false},  // "?" cannot skip a byte that is there
    {"a.s?r", "a.sr", false},
    // Case is folded for ASCII letters only.
    {"SPRITE.SPR", "sprite.spr", true},
    {"sprite.spr", "SpRiTe.SpR", true},
    {"\xE0.spr", "\x80.spr", false},
    {"\xE0.spr", "\xE0.SPR", true},
    // "*" ends its part; what follows it there is ignored, the DOS way.
    {"a*z.spr", "abc.spr", true},
    {"a*.spr", "a.spr", true},
    {"b*.spr", "a.spr", false},
    {"*.s*", "x.spr", true},
    {"*.s*", "x", false},
    // Without a "." the mask has an empty extension: it matches names without one.
    {"*", "noext", true},
    {"*", "a.spr", false},
    {"*", "trailing.", true},
    {"READ?E", "readme", true},
    {"READ?E", "readme.txt", false},
    {"a.", "a", true},
    {"a.", "a.b", false},
    // Literal names.
    {"a.spr", "a.spr", true},
    {"a.spr", "b.spr", false},
    {"a.spr", "a.spr.bak", false},
    {"ab", "a", false},
    {"a", "ab", false},
};

TEST(DosMaskMatchesTest, Table) {
  for (const MatchCase& c : kMatchCases) {
    EXPECT_EQ(DosMaskMatches(c.mask, c.name), c.matches)
        << "mask \"" << c.mask << "\" name \"" << c.name << "\"";
  }
}

TEST(DosNameBeforeTest, FoldsCaseThenBreaksTiesByBytes) {
  struct Case {
    const char* a;
    const char* b;
  };
  // Each a comes strictly before b.
  const Case cases[] = {
      {"a.spr", "B.spr"},    // folded: A < B although 'a' > 'B'
      {"A.spr", "b.spr"},
      {"B.spr", "b.spr"},    // same when folded: the raw bytes decide
      {"a", "a.spr"},        // a prefix comes first
      {"ax", "_x"},          // folded 'A' (0x41) is below '_' (0x5F); raw 'a' is above it
      {"Z", "_"},
      {"z", "\x80"},         // bytes above 0x7F are compared unsigned
      {".hidden", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(DosNameBefore(c.a, c.b)) << c.a << " < " << c.b;
    EXPECT_FALSE(DosNameBefore(c.b, c.a)) << c.b << " !< " << c.a;
  }
  EXPECT_FALSE(DosNameBefore("same", "same"));
}

// A scratch directory for the listing tests, removed afterwards.
class DosFindFilesTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) {
    std::filesystem::path p(dir_ + "/" + name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "x";
  }
  void MakeDir(const std::string& name) { std::filesystem::create_directories(dir_ + "/" + name); }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
};

TEST_F(DosFindFilesTest, RegularFilesInNameOrderWithTheDirectoryPartInFront) {
  for (const char* name : {"b.spr", "C.SPR", "a.spr", "B.spr", ".hid.spr", "x.txt", "noext"})
    Touch(name);
  MakeDir("dir.spr");  // a directory never matches
  std::vector<std::string> expected;
  for (const char* name : {".hid.spr", "a.spr", "B.spr", "b.spr", "C.SPR"})
    expected.push_back(dir_ + "/" + name);
  EXPECT_EQ(DosFindFiles(dir_ + "/*.SPR"), expected);
}

// A product that another run is writing here is not yet a file of the user's.
TEST_F(DosFindFilesTest, UnfinishedProductsAreNoMatch) {
  for (const char* name : {"a.spr", ".quenor-4242-0.new", ".quenor-1-17.new", ".quenor-x-1.new",
                           ".quenor-12.new", "quenor-1-2.new", ".quenor-1-2.new.bak"})
    Touch(name);
  std::vector<std::string> expected;
  for (const char* name : {".quenor-1-2.new.bak", ".quenor-12.new", ".quenor-x-1.new", "a.spr",
                           "quenor-1-2.new"})
    expected.push_back(dir_ + "/" + name);
  EXPECT_EQ(DosFindFiles(dir_ + "/*.*"), expected);
}

TEST_F(DosFindFilesTest, LinksAreFollowed) {
  Touch("real.dat");
  MakeDir("sub");
  std::filesystem::create_symlink(dir_ + "/real.dat", dir_ + "/file.lnk");
  std::filesystem::create_symlink(dir_ + "/sub", dir_ + "/dir.lnk");
  std::filesystem::create_symlink(dir_ + "/gone", dir_ + "/dangling.lnk");
  EXPECT_EQ(DosFindFiles(dir_ + "/*.lnk"), std::vector<std::string>{dir_ + "/file.lnk"});
}

TEST_F(DosFindFilesTest, BackslashSeparatesAndTheDirectoryIsFoundAsADosName) {
  Touch("Sprites/Ship.spr");
  Touch("Sprites/rock.spr");
  // The directory part is kept as typed; opening it goes through the same DOS-name rule.
  std::string mask = dir_ + "\\SPRITES\\*.spr";
  std::string typed = dir_ + "\\SPRITES\\";
  EXPECT_EQ(DosFindFiles(mask), (std::vector<std::string>{typed + "rock.spr", typed + "Ship.spr"}));
}

TEST_F(DosFindFilesTest, RelativeMaskAndCurrentDirectory) {
  Touch("one.spr");
  Touch("sub/two.spr");
  std::string old = std::filesystem::current_path();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  std::vector<std::string> here = DosFindFiles("*.spr");
  std::vector<std::string> below = DosFindFiles("sub/*.spr");
  std::vector<std::string> back = DosFindFiles("sub\\*.spr");
  ASSERT_EQ(chdir(old.c_str()), 0);
  EXPECT_EQ(here, std::vector<std::string>{"one.spr"});
  EXPECT_EQ(below, std::vector<std::string>{"sub/two.spr"});
  EXPECT_EQ(back, std::vector<std::string>{"sub\\two.spr"});
}

TEST_F(DosFindFilesTest, MissingDirectoryOrNoMatchGivesNothing) {
  Touch("a.spr");
  EXPECT_TRUE(DosFindFiles(dir_ + "/missing/*.spr").empty());
  EXPECT_TRUE(DosFindFiles(dir_ + "/a.spr/*.*").empty());  // a file is not a directory
  EXPECT_TRUE(DosFindFiles(dir_ + "/*.ilb").empty());
  EXPECT_TRUE(DosFindFiles(dir_ + "/").empty());  // an empty last part matches no name
}

}  // namespace
