// Large blocks of memory straight from the system, for allocators that carve them up.
// A block is aligned to its size so that the kernel may back it with huge pages.
#ifndef COMMON_MEMORY_BLOCK_H_
#define COMMON_MEMORY_BLOCK_H_

#include <cstddef>

constexpr size_t kMemoryBlockSize = 2 * 1024 * 1024;

// A new zero-filled block of kMemoryBlockSize bytes; nullptr when the system has no memory
// left.
void* AllocateMemoryBlock();
// Gives a block of AllocateMemoryBlock back to the system.
void FreeMemoryBlock(void* block);

#endif  // COMMON_MEMORY_BLOCK_H_
