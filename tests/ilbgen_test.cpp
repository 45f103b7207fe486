// ilbgen run as a process: the library's bytes, the limits, the usage line, what the
// search gathers (hidden files, links, directories, a directory part) and the error stops.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/process.h"

namespace {

const std::string kBanner = "Quenor ILB generator\r\n";
const std::string kUsage = "Parameters: Sprite mask(*.spr) ILB filename(test.ilb)\r\n";
const std::string kDataLimit =
    "\x94\xA0\xA9\xAB \xA1\xA8\xA1\xAB\xA8\xAE\xE2\xA5\xAA\xA8 \xE1\xAF\xE0\xA0\xA9\xE2\xAE\xA2 "
    "\xAD\xA5 \xAC\xAE\xA6\xA5\xE2 \xA1\xEB\xE2\xEC \xE0\xA0\xA7\xAC\xA5\xE0\xAE\xAC "
    "\xA1\xAE\xAB\xA5\xA5 16\x8A\x81\xA0\xA9\xE2\r\n";
const std::string kSpriteLimit =
    "\x81\xA8\xA1\xAB\xA8\xAE\xE2\xA5\xAA\xA0 \xE1\xAF\xE0\xA0\xA9\xE2\xAE\xA2 "
    "\xAD\xA5 \xAC\xAE\xA6\xA5\xE2 \xE1\xAE\xA4\xA5\xE0\xA6\xA0\xE2\xEC "
    "\xA1\xAE\xAB\xA5\xA5 255 \xE1\xAF\xE0\xA0\xA9\xE2\xAE\xA2\r\n";

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Distinct contents per sprite, so a wrong order or a wrong file shows.
std::string Sprite(int seed, size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed * 37 + i * 11 + 1);
  return s;
}

// The library that these sprites give, built independently of the program.
std::string Library(const std::vector<std::string>& sprites) {
  std::string index(1, static_cast<char>(sprites.size()));
  std::string data;
  size_t offset = 1 + 2 * sprites.size();
  for (const std::string& s : sprites) {
    index += static_cast<char>(offset % 256);
    index += static_cast<char>(offset / 256);
    offset += s.size();
    data += s;
  }
  return index + data;
}

// Names of the test directory's entries, to show that nothing was created.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectRunError(const RunResult& r, int code) {
  EXPECT_EQ(r.exit_code, code);
  ASSERT_EQ(r.out.compare(0, kBanner.size(), kBanner), 0) << r.out;
  EXPECT_TRUE(IsStopLine(r.out.substr(kBanner.size()), code)) << r.out;
}

using IlbgenTest = ProgramTest;

TEST_F(IlbgenTest, LibraryLayouts) {
  struct Case {
    const char* label;
    std::vector<size_t> sizes;  // of "s0.spr", "s1.spr", ... in that order
    std::string header;         // count byte and offset table, as expected
  };
  const Case cases[] = {
      {"300 and 10 bytes", {300, 10}, Bytes({0x02, 0x05, 0x00, 0x31, 0x01})},
      {"300, empty, 10", {300, 0, 10}, Bytes({0x03, 0x07, 0x00, 0x33, 0x01, 0x33, 0x01})},
      // The empty sprite last: its offset is the length of the file (317 = 0x13D).
      {"empty file last", {300, 10, 0}, Bytes({0x03, 0x07, 0x00, 0x33, 0x01, 0x3D, 0x01})},
      {"only an empty file", {0}, Bytes({0x01, 0x03, 0x00})},
      {"no match", {}, Bytes({0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    std::string data;
    for (size_t k = c.sizes.size(); k-- > 0;) {  // created in reverse: order is by name
      std::string sprite = Sprite(static_cast<int>(k), c.sizes[k]);
      Write("s" + std::to_string(k) + ".spr", sprite);
      data = sprite + data;
    }
    Write("other.txt", "not a sprite");
    RunResult r = Run("ilbgen", {"*.spr", "test.ilb"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(Read("test.ilb"), c.header + data);
  }
}

TEST_F(IlbgenTest, GathersInCaseFoldedNameOrder) {
  // Raw byte order would be B, C, _, a; folded it is a, B, C, _ ("_" is above "Z").
  const std::vector<std::pair<std::string, std::string>> in_order = {
      {"a.SPR", Sprite(1, 5)}, {"B.spr", Sprite(2, 7)}, {"C.Spr", Sprite(3, 1)}, {"_.spr", Sprite(4, 2)}};
  for (auto it = in_order.rbegin(); it != in_order.rend(); ++it) Write(it->first, it->second);
  RunResult r = Run("ilbgen", {"*.spr", "test.ilb"});
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> sprites;
  for (const auto& entry : in_order) sprites.push_back(entry.second);
  EXPECT_EQ(Read("test.ilb"), Library(sprites));
}

TEST_F(IlbgenTest, DataLimitFallsOnThe16384thByte) {
  struct Case {
    const char* label;
    std::vector<size_t> sizes;
    bool written;
  };
  const Case cases[] = {
      {"one file of 16383", {16383}, true},
      {"8191 and 8192", {8191, 8192}, true},
      {"one file of 16384", {16384}, false},
      {"two files of 8192", {8192, 8192}, false},
      {"one file of 20000", {20000}, false},
      {"16384th byte in the first of three", {16384, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    std::vector<std::string> sprites;
    for (size_t k = 0; k < c.sizes.size(); ++k) {
      sprites.push_back(Sprite(static_cast<int>(k), c.sizes[k]));
      Write("s" + std::to_string(k) + ".spr", sprites.back());
    }
    Write("test.ilb", "old library");
    RunResult r = Run("ilbgen", {"*.spr", "test.ilb"});
    if (c.written) {
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.out, kBanner);
      EXPECT_EQ(Read("test.ilb"), Library(sprites));
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, kBanner + kDataLimit);
      EXPECT_EQ(Read("test.ilb"), "old library");
    }
  }
}

TEST_F(IlbgenTest, UsageUnlessExactlyTwoArguments) {
  // Without arguments nothing was asked (0); with a wrong count a build must stop (64).
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {{{}, 0},
                        {{"*.spr"}, 64},
                        {{"*.spr", "test.ilb", "extra"}, 64},
                        {{"a.spr", "b.spr", "test.ilb"}, 64},  // an unquoted mask, expanded
                        {{"*.spr", "test.ilb", "a", "b"}, 64},
                        {{"", "*.spr", ""}, 64}};  // empty words are no arguments
  Write("a.spr", "sprite");
  Write("b.spr", "sprite");
  Write("test.ilb", "old library");
  std::vector<std::string> before = Listing(dir_);
  for (const Case& c : cases) {
    const std::vector<std::string>& args = c.args;
    SCOPED_TRACE(args.size());
    RunResult r = Run("ilbgen", args);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.out, kBanner + kUsage);
    if (c.code == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.rfind("ilbgen: needs two arguments, MASK and LIBRARY, not ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find("\nUsage: ilbgen "), std::string::npos) << r.err;
    }
    EXPECT_EQ(Listing(dir_), before);
    EXPECT_EQ(Read("test.ilb"), "old library");
    EXPECT_FALSE(Exists("extra"));
  }
}

TEST_F(IlbgenTest, LibraryMatchingItsOwnMaskGathersItsOldContents) {
  Write("a.spr", "AAAA");
  RunResult first = Run("ilbgen", {"*.*", "z.lib"});
  EXPECT_EQ(first.exit_code, 0);
  std::string first_library = Library({"AAAA"});
  ASSERT_EQ(Read("z.lib"), first_library);
  // The second run finds the first run's library among the files and packs it too.
  RunResult second = Run("ilbgen", {"*.*", "z.lib"});
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(Read("z.lib"), Library({"AAAA", first_library}));
}

TEST_F(IlbgenTest, HiddenFilesAndLinksGatheredDirectoriesNot) {
  Write(".hidden.spr", "hidden");
  Write("plain.spr", "plain");
  Write("target.dat", "linked");
  std::filesystem::create_symlink("target.dat", Path("link.spr"));
  std::filesystem::create_directory(Path("folder.spr"));
  Write("folder.spr/inner.spr", "inside");
  std::filesystem::create_symlink("folder.spr", Path("dirlink.spr"));
  RunResult r = Run("ilbgen", {"*.spr", "test.ilb"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(Read("test.ilb"), Library({"hidden", "linked", "plain"}));
}

TEST_F(IlbgenTest, MaskWithADirectoryPartOpensTheFilesThatMatched) {
  Write("Art/ship.spr", "ship in art");
  Write("Art/rock.SPR", "rock in art");
  Write("ship.spr", "ship here");  // the bare name would open this one
  for (const char* mask : {"Art/*.spr", "Art\\*.spr", "ART\\*.SPR", "./art/*.*"}) {
    SCOPED_TRACE(mask);
    RunResult r = Run("ilbgen", {mask, "test.ilb"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(Read("test.ilb"), Library({"rock in art", "ship in art"}));
  }
}

// Here "\" is a byte a file name may hold: a found name is opened as listed, never as a
// path into a directory that happens to bear its first part.
TEST_F(IlbgenTest, FoundNameHoldingABackslashOpensThatFile) {
  Write("a\\b.spr", "the found one");
  Write("Art/a\\c.spr", "found in art");
  for (bool decoys : {false, true}) {
    SCOPED_TRACE(decoys ? "with directories of the first part" : "alone");
    if (decoys) {
      Write("a/b.spr", "another file");
      Write("Art/a/c.spr", "another file in art");
    }
    RunResult r = Run("ilbgen", {"*.spr", "test.ilb"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Read("test.ilb"), Library({"the found one"}));
    r = Run("ilbgen", {"ART\\*.SPR", "art.ilb"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Read("art.ilb"), Library({"found in art"}));
  }
}

TEST_F(IlbgenTest, MaskInAMissingDirectoryGivesAnEmptyLibrary) {
  Write("a.spr", "sprite");
  RunResult r = Run("ilbgen", {"nowhere/*.spr", "test.ilb"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(Read("test.ilb"), Bytes({0x00}));
}

TEST_F(IlbgenTest, ReadOnlySpriteIsGathered) {
  Write("a.spr", "read only");
  ASSERT_EQ(chmod(Path("a.spr").c_str(), 0444), 0);
  RunResult r = Run("ilbgen", {"*.spr", "test.ilb"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("test.ilb"), Library({"read only"}));
  struct stat st;
  ASSERT_EQ(stat(Path("a.spr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(Read("a.spr"), "read only");
}

std::string SpriteName(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "s%03d.spr", k);
  return name;
}

TEST_F(IlbgenTest, TwoHundredFiftyFiveSpritesFit) {
  std::vector<std::string> sprites;
  for (int k = 0; k < 255; ++k) {
    sprites.push_back(Sprite(k, 3));
    Write(SpriteName(k), sprites.back());
  }
  RunResult r = Run("ilbgen", {"*.spr", "test.ilb"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kBanner);
  std::string library = Read("test.ilb");
  EXPECT_EQ(library, Library(sprites));
  EXPECT_EQ(library.substr(0, 3), Bytes({0xFF, 0xFF, 0x01}));  // 255 sprites from 511 on
}

TEST_F(IlbgenTest, A256thSpriteEndsTheRunWithoutALibrary) {
  for (int k = 0; k < 256; ++k) Write(SpriteName(k), Sprite(k, 3));
  Write("test.ilb", "old library");
  RunResult r = Run("ilbgen", {"*.spr", "test.ilb"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, kBanner + kSpriteLimit);
  EXPECT_EQ(Read("test.ilb"), "old library");
}

TEST_F(IlbgenTest, LibraryThatCannotBeCreatedIsARunTimeError) {
  struct Case {
    const char* library;
    int error;
  };
  const Case cases[] = {
      {"missing/test.ilb", 3},  // path not found
      {"adir", 5},              // a directory: access denied
  };
  Write("a.spr", "sprite");
  std::filesystem::create_directory(Path("adir"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    RunResult r = Run("ilbgen", {"*.spr", c.library});
    ExpectRunError(r, c.error);
  }
  EXPECT_FALSE(Exists("missing"));
  EXPECT_TRUE(std::filesystem::is_empty(Path("adir")));
}

// A directory the user cannot read: a run-time error with its DOS number, the old library
// left, never an empty library with exit code 0. As root the run is nobody's, from a copy
// of ilbgen in a directory that user can reach (the test's own may be closed to others).
TEST_F(IlbgenTest, ADirectoryThatCannotBeReadIsARunTimeError) {
  int user = -1;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "running as root, and no user nobody to run ilbgen as";
    user = static_cast<int>(nobody->pw_uid);
  }
  char pattern[] = "/tmp/quenor-ilbgen-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string bin = pattern;
  std::filesystem::copy_file(ProgramPath("ilbgen"), bin + "/ilbgen");
  chmod(bin.c_str(), 0755);
  chmod(dir_.c_str(), 0777);
  struct Case {
    const char* label;
    const char* sprites;  // the sprite directory as made
    const char* locked;   // the directory given mode
    mode_t mode;
    const char* mask;
    int error;
  };
  const Case cases[] = {
      {"searchable, not readable", "sprites", "sprites", 0311, "sprites/*.spr", 5},  // refused
      {"readable, not searchable", "sprites", "sprites", 0444, "sprites/*.spr", 5},  // no kinds
      // Its name matched by case in a directory whose listing is refused: not "not there".
      {"found by case in a directory not readable", "shelf/SPRITES", "shelf", 0311,
       "shelf/sprites/*.spr", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Write(std::string(c.sprites) + "/a.spr", "AB");
    Write("lib.ilb", "old library");
    chmod(Path("lib.ilb").c_str(), 0666);
    ASSERT_EQ(chmod(Path(c.locked).c_str(), c.mode), 0);
    ChildSetup setup;
    setup.uid = user;
    RunResult r = RunIn(dir_, bin + "/ilbgen", {c.mask, "lib.ilb"}, "", setup);
    ExpectRunError(r, c.error);
    EXPECT_EQ(Read("lib.ilb"), "old library");
    chmod(Path(c.locked).c_str(), 0755);
  }
  std::filesystem::remove_all(bin);
}

}  // namespace
