// Tests of line storage: pieces are reused by size, rooms become pieces, and two
// storages never share a block.
#include "expander/line_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "common/memory_block.h"

namespace {

TEST(LineStorageTest, AFreedPieceServesTheNextOfItsSizeOnly) {
  LineStorage storage;
  Init(&storage);
  void* a = TakePiece(&storage, 5);
  GivePiece(&storage, a, 5);
  void* other_size = TakePiece(&storage, 6);
  EXPECT_NE(other_size, a);
  EXPECT_EQ(TakePiece(&storage, 5), a);
  Done(&storage);
}

TEST(LineStorageTest, PiecesAreDistinctAndFourByteAligned) {
  LineStorage storage;
  Init(&storage);
  std::set<char*> seen;
  // More than one block's worth, so a new block is taken on the way.
  size_t total = 0;
  for (int i = 0; total < 2 * kMemoryBlockSize; ++i) {
    size_t granules = 1 + i % LineStorage::kMostGranules;
    char* piece = static_cast<char*>(TakePiece(&storage, granules));
    std::memset(piece, 0xAB, granules * LineStorage::kGranule);  // all of it is ours
    EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % LineStorage::kGranule, 0u);
    EXPECT_TRUE(seen.insert(piece).second);
    total += granules * LineStorage::kGranule;
  }
  EXPECT_GE(storage.blocks.size(), 2u);
  Done(&storage);
  EXPECT_TRUE(storage.blocks.empty());
}

// A stretch is carved in one piece; the end it gave back is where the next piece begins;
// a stretch that the block's rest cannot hold comes from a new block.
TEST(LineStorageTest, AStretchAndTheEndItGivesBack) {
  LineStorage storage;
  Init(&storage);
  char* stretch = static_cast<char*>(TakeStretch(&storage, 4096));
  std::memset(stretch, 0xCD, 4096);  // all of it is ours
  GiveBackStretchEnd(&storage, stretch + 1000);
  EXPECT_EQ(TakePiece(&storage, 3), stretch + 1000);
  EXPECT_EQ(TakePiece(&storage, 1), stretch + 1012);
  GivePiece(&storage, stretch + 8, 2);  // a piece of the stretch goes back as any other
  EXPECT_EQ(TakePiece(&storage, 2), stretch + 8);
  ASSERT_EQ(storage.blocks.size(), 1u);
  size_t rest = kMemoryBlockSize - 1016;
  char* big = static_cast<char*>(TakeStretch(&storage, rest + 4));
  ASSERT_EQ(storage.blocks.size(), 2u);
  EXPECT_EQ(big, storage.blocks[1]);
  GiveBackStretchEnd(&storage, big);
  EXPECT_EQ(TakePiece(&storage, 1), big);
  Done(&storage);
}

TEST(LineStorageTest, TwoStoragesNeverShareABlock) {
  LineStorage a, b;
  Init(&a);
  Init(&b);
  char* x = static_cast<char*>(TakePiece(&a, 1));
  char* y = static_cast<char*>(TakePiece(&b, 1));
  EXPECT_NE(a.blocks[0], b.blocks[0]);
  EXPECT_TRUE(x >= static_cast<char*>(a.blocks[0]) &&
              x < static_cast<char*>(a.blocks[0]) + kMemoryBlockSize);
  EXPECT_TRUE(y >= static_cast<char*>(b.blocks[0]) &&
              y < static_cast<char*>(b.blocks[0]) + kMemoryBlockSize);
  Done(&a);
  Done(&b);
}

}  // namespace
