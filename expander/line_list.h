// LineList: the expander's one container, an ordered list of text lines, each knowing
// where it came from, with the reading of a text file into a list and the writing of a
// list as a text file.
#ifndef EXPANDER_LINE_LIST_H_
#define EXPANDER_LINE_LIST_H_

#include <cstdint>
#include <string_view>

#include "common/dos_file.h"
#include "common/text.h"
#include "expander/line_storage.h"
#include "expander/origins.h"

// One stored line: a 21-byte header, its bytes right behind it (node + 1), nothing more.
// Lists are only ever taken from the front and added to at the back: one link is enough.
struct __attribute__((packed)) LineNode {
  LineNode* next;
  LineOrigin origin;
  uint8_t length;
  // The line as read held more than 255 bytes and was cut: a name it gives is one that
  // no file has.
  bool cut;
  // What is known of the line from its bytes alone: kUnclassified; kNoCall (it holds no
  // ".", so no call: a line read from a file without one, a body line whose text and values
  // hold none); kPlainLine (a pass
  // found no include, no declaration, no call in it). A collection skips the last two; a
  // pass copies a plain line without looking at it again. A new line or a changed one
  // starts unclassified. (Measured in bench/measurements.md.)
  uint8_t kind;
};
constexpr uint8_t kUnclassified = 0;
constexpr uint8_t kNoCall = 1;
constexpr uint8_t kPlainLine = 2;

// The bytes of a node's line, right behind its header.
inline char* LineBytes(LineNode* node) { return reinterpret_cast<char*>(node + 1); }
inline const char* LineBytes(const LineNode* node) {
  return reinterpret_cast<const char*>(node + 1);
}

// At most 65535 lines: the count is 16-bit. Nodes come from storage and go back to it.
struct LineList {
  static constexpr uint32_t kMaxLines = 65535;

  LineNode* head;
  LineNode* tail;
  uint16_t lineCount;
  LineStorage* storage;
};

// The out-of-memory stop of a list that would hold line 65536 (run-time error 203).
[[noreturn]] void LineLimitStop();

// Makes the list empty, its nodes to come from storage.
void Init(LineList* list, LineStorage* storage);
// Frees every node and makes the list empty.
void Done(LineList* list);
uint16_t Count(const LineList* list);
// The granules of storage that a node of a line of length bytes takes.
inline size_t NodeGranules(size_t length) {
  return (sizeof(LineNode) + length + LineStorage::kGranule - 1) / LineStorage::kGranule;
}
// Links node (its line made) behind the last line. REQUIRES: the list has room for it.
inline void AppendNode(LineList* list, LineNode* node) {
  node->next = nullptr;
  if (list->tail) list->tail->next = node; else list->head = node;
  list->tail = node;
  ++list->lineCount;
}
// Appends a copy of the bytes with its origin. Line 65536 is the out-of-memory stop
// (run-time error 203). REQUIRES: length <= 255. (Inline: the expansion adds its lines
// by the hundred thousand.)
inline void AddBytes(LineList* list, const char* bytes, size_t length,
                     LineOrigin origin = LineOrigin{}) {
  if (list->lineCount >= LineList::kMaxLines) LineLimitStop();
  LineNode* node = static_cast<LineNode*>(TakePiece(list->storage, NodeGranules(length)));
  node->origin = origin;
  node->length = static_cast<uint8_t>(length);
  node->cut = false;
  node->kind = kUnclassified;
  CopyBytes(LineBytes(node), bytes, length);
  AppendNode(list, node);
}
void Add(LineList* list, const Text& text, LineOrigin origin = LineOrigin{});
// Moves every line of source into destination, which is emptied first, leaving source
// empty; no line is copied.
void TakeFrom(LineList* destination, LineList* source);
// Moves the first line of from behind the last of to, without copying it.
// REQUIRES: from is not empty, and to is not from.
void MoveFirstLine(LineList* from, LineList* to);
// Removes the first line. REQUIRES: the list is not empty.
void DropFirstLine(LineList* list);
// Same count and the same lines byte for byte; origins are not compared.
bool Equals(const LineList* a, const LineList* b);
// Appends every line of the open text file, numbered from 1 as lines of file, each marked
// when it was cut and known to hold no call when it holds no ".". handled: lines counted towards the 65535 besides the list's own; line
// 65536 is the out-of-memory stop.
void AppendFileLines(LineList* list, DosFile* in, uint16_t file, uint32_t handled);
// Writes every line with CR LF; does nothing at all (no file created) when the list is empty.
void SaveToFile(const LineList* list, std::string_view file_name);

#endif  // EXPANDER_LINE_LIST_H_
