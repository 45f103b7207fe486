// Memory blocks from mmap, trimmed to an aligned 2 MiB and marked for huge pages: a text of
// many lines then costs a few page faults instead of one per 4 KiB.
#include "common/memory_block.h"

#include <sys/mman.h>

#include <cstdint>

void* AllocateMemoryBlock() {
  size_t span = 2 * kMemoryBlockSize;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + kMemoryBlockSize - 1) & ~(uintptr_t{kMemoryBlockSize} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  uintptr_t end = aligned + kMemoryBlockSize;
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, kMemoryBlockSize, MADV_HUGEPAGE);  // a hint; without it, ordinary pages
#endif
  return block;
}
