// Memory blocks straight from the system (see OsAllocateBlock): on Linux trimmed to an
// aligned 2 MiB and marked for huge pages, so a text of many lines costs few page faults.
#include "common/memory_block.h"

#include "common/os.h"

void* AllocateMemoryBlock() { return OsAllocateBlock(kMemoryBlockSize); }

void FreeMemoryBlock(void* block) { OsFreeBlock(block, kMemoryBlockSize); }
