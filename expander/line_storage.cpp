// Line storage: nodes carved from 2 MiB blocks in 4-byte granules, freed nodes kept per size
// for reuse; under AddressSanitizer memory that is not a live node is poisoned.
#include "expander/line_storage.h"

#include <cstring>

#include "common/memory_block.h"
#include "common/text.h"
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

struct __attribute__((packed)) FreeNode {  // on a 4-byte boundary, like every node
  FreeNode* next;
};

size_t SizeClass(size_t length) {
  return (sizeof(LineNode) + length + LineStorage::kGranule - 1) / LineStorage::kGranule;
}

// Makes sure the block has room for bytes more; a new block when it has not.
void EnsureBlockRoom(size_t bytes) {
  if (lineStorage.blockLeft >= bytes) return;
  if (lineStorage.blocksInUse < lineStorage.blockCount) {  // handed back by a reset
    lineStorage.blockNext = lineStorage.blocks[lineStorage.blocksInUse++];
  } else {
    lineStorage.blockNext = static_cast<char*>(AllocateMemoryBlock());
    if (!lineStorage.blockNext) RunErrorStop(kOutOfMemory, kNoMemorySite);
    if (lineStorage.blockCount < LineStorage::kMaxBlocks) {
      lineStorage.blocks[lineStorage.blockCount++] = lineStorage.blockNext;
      lineStorage.blocksInUse = lineStorage.blockCount;
    }
  }
  lineStorage.blockLeft = kMemoryBlockSize;
  POISON(lineStorage.blockNext, lineStorage.blockLeft);
}

void* TakeMemory(size_t size_class) {
  size_t bytes = size_class * LineStorage::kGranule;
  if (void* free = lineStorage.freeNodes[size_class]) {
    FreeNode* node = static_cast<FreeNode*>(free);
    UNPOISON(node, sizeof(FreeNode));
    lineStorage.freeNodes[size_class] = node->next;
    UNPOISON(node, bytes);
    return node;
  }
  EnsureBlockRoom(bytes);
  void* memory = lineStorage.blockNext;
  lineStorage.blockNext += bytes;
  lineStorage.blockLeft -= bytes;
  UNPOISON(memory, bytes);
  return memory;
}

}  // namespace

LineNode* NewLineNode(const char* bytes, size_t length) {
  LineNode* node = static_cast<LineNode*>(TakeMemory(SizeClass(length)));
  node->next = nullptr;
  node->previous = nullptr;
  node->length = static_cast<uint8_t>(length);
  node->cut = false;
  node->kind = kUnclassified;
  CopyBytes(LineBytes(node), bytes, length);
  return node;
}

char* LineRoom() {
  size_t most = SizeClass(Text::kMax) * LineStorage::kGranule;
  EnsureBlockRoom(most);
  UNPOISON(lineStorage.blockNext, most);
  return LineBytes(reinterpret_cast<LineNode*>(lineStorage.blockNext));
}

LineNode* NewLineNodeInRoom(size_t length) {
  size_t bytes = SizeClass(length) * LineStorage::kGranule;
  LineNode* node = reinterpret_cast<LineNode*>(lineStorage.blockNext);
  lineStorage.blockNext += bytes;
  lineStorage.blockLeft -= bytes;
  POISON(lineStorage.blockNext, SizeClass(Text::kMax) * LineStorage::kGranule - bytes);
  node->next = nullptr;
  node->previous = nullptr;
  node->length = static_cast<uint8_t>(length);
  node->cut = false;
  node->kind = kUnclassified;
  return node;
}

void FreeLineNode(LineNode* node) {
  size_t size_class = SizeClass(node->length);
  void* memory = node;
  FreeNode* free = static_cast<FreeNode*>(memory);
  free->next = static_cast<FreeNode*>(lineStorage.freeNodes[size_class]);
  lineStorage.freeNodes[size_class] = free;
  POISON(reinterpret_cast<char*>(free), size_class * LineStorage::kGranule);
}
