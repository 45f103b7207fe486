// Memory blocks are whole, aligned to their size and zero-filled.
#include "common/memory_block.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(MemoryBlockTest, BlocksAreAlignedZeroFilledAndApart) {
  char* a = static_cast<char*>(AllocateMemoryBlock());
  char* b = static_cast<char*>(AllocateMemoryBlock());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % kMemoryBlockSize, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % kMemoryBlockSize, 0u);
  EXPECT_TRUE(a + kMemoryBlockSize <= b || b + kMemoryBlockSize <= a);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[kMemoryBlockSize - 1], 0);
  a[kMemoryBlockSize - 1] = 'x';  // the whole block is writable
  EXPECT_EQ(b[0], 0);
}
