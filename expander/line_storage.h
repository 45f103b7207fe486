// Line storage, the memory of a run's line nodes: passes make and free lines by the
// thousand, so a node is carved from large blocks in 4-byte granules, or reused.
#ifndef EXPANDER_LINE_STORAGE_H_
#define EXPANDER_LINE_STORAGE_H_

#include <cstddef>
#include <vector>

// Node memory of one run: blocks taken from the system, the one being carved, and per size
// a list of freed pieces waiting for the next node of that size. Done gives the blocks back.
struct LineStorage {
  static constexpr size_t kGranule = 4;
  static constexpr size_t kMostGranules = 80;  // pieces of up to 320 bytes
  void* freePieces[kMostGranules + 1];
  char* blockNext;
  size_t blockLeft;
  std::vector<void*> blocks;
};

void Init(LineStorage* storage);
// Gives every block back. REQUIRES: no piece of the storage is used again.
void Done(LineStorage* storage);
// A piece of granules * 4 bytes on a 4-byte boundary. No memory left is the out-of-memory
// stop (run-time error 203). REQUIRES: 0 < granules <= kMostGranules.
void* TakePiece(LineStorage* storage, size_t granules);
// A stretch of bytes (a multiple of 4, at most a block's size) on a 4-byte boundary, carved
// from the block in one piece, for many pieces made at once (the lines of one reading);
// each of them can be given back as a piece of its own. A block without room for all of
// it is left with its rest unused. No memory left is the out-of-memory stop.
void* TakeStretch(LineStorage* storage, size_t bytes);
// Gives back the end of the stretch taken last, from unused (inside it, on a 4-byte
// boundary) on, when its pieces turned out to need less. REQUIRES: nothing was taken from
// storage since the stretch.
void GiveBackStretchEnd(LineStorage* storage, void* unused);
// Gives a piece back for the next one of its size.
void GivePiece(LineStorage* storage, void* piece, size_t granules);

#endif  // EXPANDER_LINE_STORAGE_H_
