// Tests of the ILB library operations: the count byte and offset table built from the
// gathered sizes, and gathering and writing real files, the 16 KB limit included.
#include "ilbgen/ilb_library.h"
#include "tests/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"

namespace {

std::string IndexBytes() {
  return std::string(reinterpret_cast<const char*>(ilb.libraryIndex), ilb.indexLength);
}

// Sets only what BuildIndex reads, leaving dataLength and spriteData as they were. At most 255
// sizes: the count is a byte, so 256 would wrap to 0.
void SetSizes(const std::vector<uint16_t>& sizes) {
  ilb.spriteCount = static_cast<uint8_t>(sizes.size());
  for (size_t k = 0; k < sizes.size(); ++k) ilb.spriteSizes[k] = sizes[k];
}

TEST(BuildIndexTest, OffsetsRunFromTheEndOfTheTable) {
  struct Case {
    std::vector<uint16_t> sizes;
    std::string index;
  };
  // Two sprites make a table of 1 + 2 * 2 = 5 bytes, so for {300, 10} the offsets are 5 and 305
  // (0x0131), low byte first. An empty sprite has the same offset as the one after it. The lengths
  // are given because the strings hold zero bytes.
  const Case cases[] = {
      {{}, std::string("\x00", 1)},
      {{300, 10}, std::string("\x02\x05\x00\x31\x01", 5)},
      {{300, 0, 10}, std::string("\x03\x07\x00\x33\x01\x33\x01", 7)},
      {{0, 0}, std::string("\x02\x05\x00\x05\x00", 5)},
  };
  for (const Case& c : cases) {
    SetSizes(c.sizes);
    BuildIndex();
    EXPECT_EQ(IndexBytes(), c.index) << c.sizes.size() << " sprites";
  }
}

TEST(BuildIndexTest, FullTableCarriesIntoTheHighByte) {
  SetSizes(std::vector<uint16_t>(255, 64));  // 16320 bytes of data
  BuildIndex();
  ASSERT_EQ(ilb.indexLength, 511);
  EXPECT_EQ(ilb.libraryIndex[0], 255);
  for (unsigned k = 0; k < 255; ++k) {
    // The last offset is 511 + 64 * 254 = 16767, stored as 0x7F 0x41.
    unsigned offset = 511 + 64 * k;
    ASSERT_EQ(ilb.libraryIndex[1 + 2 * k], offset % 256) << k;
    ASSERT_EQ(ilb.libraryIndex[2 + 2 * k], offset / 256) << k;
  }
}

class IlbFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ConsoleOpen(); }
  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a search reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  ScratchDir scratch_;
  // Declared after scratch_, since members are initialized in declaration order.
  const std::string dir_ = scratch_.path;
};

TEST_F(IlbFilesTest, GatherThenWrite) {
  Put("b.spr", "bbb");
  Put("A.spr", "aa");
  Put("c.spr", "");
  GatherSprites(dir_ + "/*.spr");
  EXPECT_EQ(ilb.spriteCount, 3);
  EXPECT_EQ(ilb.dataLength, 5);
  BuildIndex();
  WriteLibrary(dir_ + "/out.ilb");
  // The offsets are 7, 7 + 2 = 9 and 9 + 3 = 12; the empty last sprite's offset is the library's
  // end.
  EXPECT_EQ(Get("out.ilb"), std::string("\x03\x07\x00\x09\x00\x0C\x00", 7) + "aabbb");
}

TEST_F(IlbFilesTest, GatheringStartsAfresh) {
  Put("a.spr", "aa");
  GatherSprites(dir_ + "/*.spr");
  GatherSprites(dir_ + "/*.spr");
  EXPECT_EQ(ilb.spriteCount, 1);
  EXPECT_EQ(ilb.dataLength, 2);
}

TEST_F(IlbFilesTest, SixteenThousandThreeHundredEightyThreeBytesFit) {
  Put("a.spr", std::string(16000, 'a'));
  Put("b.spr", std::string(383, 'b'));
  GatherSprites(dir_ + "/*.spr");
  // 16000 + 383 is one below kSpriteDataSize, the sum at which AddSprite ends the run.
  EXPECT_EQ(ilb.dataLength, 16383);
  EXPECT_EQ(ilb.spriteSizes[1], 383);
}

TEST_F(IlbFilesTest, The16384thByteEndsTheRun) {
  Put("a.spr", std::string(16000, 'a'));
  Put("b.spr", std::string(384, 'b'));
  // The statement runs in a child process, so its changes to ilb do not reach this one.
  EXPECT_EXIT(GatherSprites(dir_ + "/*.spr"), ::testing::ExitedWithCode(1), "");
  Put("big.dat", std::string(100000, 'x'));
  // AddSprite appends to whatever ilb holds; only GatherSprites empties it.
  ilb.dataLength = 0;
  ilb.spriteCount = 0;
  // The read stops at 16384 bytes, which reaches the limit even in an empty library.
  EXPECT_EXIT(AddSprite(dir_ + "/", "big.dat"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
