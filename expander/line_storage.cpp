// Line storage: pieces carved from 2 MiB blocks in 4-byte granules, freed pieces kept per
// size for reuse; under AddressSanitizer memory that is not a live piece is poisoned.
#include "expander/line_storage.h"

#include "common/memory_block.h"
#include "common/program_end.h"

#if defined(__SANITIZE_ADDRESS__)
#define LINE_NODES_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LINE_NODES_POISONED 1
#endif
#endif

#ifdef LINE_NODES_POISONED
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

// Where the stop says memory ran out: the place brismond has always named.
constexpr ErrorSite kNoMemorySite{0x0101, 87};

struct __attribute__((packed)) FreePiece {  // on a 4-byte boundary, like every piece
  FreePiece* next;
};

// Makes sure the block being carved has room for bytes more; a new block when it has not.
void EnsureBlockRoom(LineStorage* storage, size_t bytes) {
  if (storage->blockLeft >= bytes) return;
  void* block = AllocateMemoryBlock();
  if (!block) RunErrorStop(kOutOfMemory, kNoMemorySite);
  storage->blocks.push_back(block);
  storage->blockNext = static_cast<char*>(block);
  storage->blockLeft = kMemoryBlockSize;
  POISON(storage->blockNext, storage->blockLeft);
}

}  // namespace

void Init(LineStorage* storage) {
  for (void*& free : storage->freePieces) free = nullptr;
  storage->blockNext = nullptr;
  storage->blockLeft = 0;
  storage->blocks.clear();
}

void Done(LineStorage* storage) {
  for (void* block : storage->blocks) {
    UNPOISON(block, kMemoryBlockSize);
    FreeMemoryBlock(block);
  }
  std::vector<void*>().swap(storage->blocks);
  Init(storage);
}

void* TakePiece(LineStorage* storage, size_t granules) {
  size_t bytes = granules * LineStorage::kGranule;
  if (void* free = storage->freePieces[granules]) {
    FreePiece* piece = static_cast<FreePiece*>(free);
    UNPOISON(piece, sizeof(FreePiece));
    storage->freePieces[granules] = piece->next;
    UNPOISON(piece, bytes);
    return piece;
  }
  return TakeStretch(storage, bytes);
}

void* TakeStretch(LineStorage* storage, size_t bytes) {
  EnsureBlockRoom(storage, bytes);
  void* memory = storage->blockNext;
  storage->blockNext += bytes;
  storage->blockLeft -= bytes;
  UNPOISON(memory, bytes);
  return memory;
}

void GiveBackStretchEnd(LineStorage* storage, void* unused) {
  char* from = static_cast<char*>(unused);
  size_t bytes = static_cast<size_t>(storage->blockNext - from);
  storage->blockNext = from;
  storage->blockLeft += bytes;
  POISON(from, bytes);
}

void GivePiece(LineStorage* storage, void* piece, size_t granules) {
  FreePiece* free = static_cast<FreePiece*>(piece);
  free->next = static_cast<FreePiece*>(storage->freePieces[granules]);
  storage->freePieces[granules] = free;
  POISON(reinterpret_cast<char*>(free), granules * LineStorage::kGranule);
}
