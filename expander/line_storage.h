// Line storage, the memory of every LineList node: passes make and free lines by the
// thousand, so a node is carved from large blocks (or reused), its bytes and a 19-byte header.
#ifndef EXPANDER_LINE_STORAGE_H_
#define EXPANDER_LINE_STORAGE_H_

#include <cstddef>

#include "expander/expander_state.h"

// The bytes of a node's line, right behind its header.
inline char* LineBytes(LineNode* node) { return reinterpret_cast<char*>(node + 1); }

// A node holding a copy of the bytes, with no links. No memory left is the out-of-memory
// stop (run-time error 203). REQUIRES: length <= 255.
LineNode* NewLineNode(const char* bytes, size_t length);
// Room for the bytes of a line of up to 255 bytes, for a reader that learns a line's
// length only by reading it into place; NewLineNodeInRoom then makes the node around them.
char* LineRoom();
// The node holding the length bytes last read into LineRoom, with no links.
// REQUIRES: LineRoom was called last, and length <= 255.
LineNode* NewLineNodeInRoom(size_t length);
// Gives the node's memory back for the next line of its size.
void FreeLineNode(LineNode* node);

#endif  // EXPANDER_LINE_STORAGE_H_
