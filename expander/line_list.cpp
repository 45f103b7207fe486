// LineList: a doubly linked chain of nodes from the line storage, each holding its line's
// bytes behind it. A remembered cursor makes Get(i), Get(i+1), ... constant time per step.
#include "expander/line_list.h"

#include <cstring>

#include "common/dos_file.h"
#include "common/program_end.h"
#include "common/text_file.h"
#include "expander/line_storage.h"

namespace {

constexpr uint16_t kModule = 0x0101;
// Where the stop says a list ran out of lines: the place brismond has always named.
constexpr ErrorSite kLineLimitSite{kModule, 100};

void Append(LineList* list, LineNode* node) {
  node->next = nullptr;
  node->previous = list->tail;
  if (list->tail) list->tail->next = node; else list->head = node;
  list->tail = node;
  ++list->lineCount;
}

// Unlinks the first node and returns it. REQUIRES: the list is not empty.
LineNode* UnlinkFirst(LineList* list) {
  LineNode* node = list->head;
  list->head = node->next;
  if (list->head) list->head->previous = nullptr; else list->tail = nullptr;
  --list->lineCount;
  // The cursor's line keeps its place one index lower; the first line's cursor is gone.
  if (list->cursor == node) list->cursor = nullptr;
  else if (list->cursor) --list->cursorIndex;
  return node;
}

void FreeChain(LineList* list) {
  LineNode* node = list->head;
  while (node) {
    LineNode* next = node->next;
    FreeLineNode(node);
    node = next;
  }
}

void MakeEmpty(LineList* list) {
  list->head = nullptr;
  list->tail = nullptr;
  list->lineCount = 0;
  list->cursor = nullptr;
  list->cursorIndex = 0;
}

// The node at a valid index, walked to from the nearest of head, tail and cursor.
LineNode* NodeAt(LineList* list, uint32_t index) {
  if (list->cursor) {  // the walk in index order: the same line or the next one
    if (index == list->cursorIndex) return list->cursor;
    if (index == list->cursorIndex + 1u && list->cursor->next) {
      list->cursor = list->cursor->next;
      list->cursorIndex = static_cast<uint16_t>(index);
      return list->cursor;
    }
  }
  uint32_t last = list->lineCount - 1u;
  LineNode* node = list->head;
  uint32_t at = 0;
  uint32_t distance = index;
  if (last - index < distance) {
    node = list->tail;
    at = last;
    distance = last - index;
  }
  if (list->cursor) {
    uint32_t c = list->cursorIndex;
    uint32_t d = c > index ? c - index : index - c;
    if (d < distance) {
      node = list->cursor;
      at = c;
    }
  }
  for (; at < index; ++at) node = node->next;
  for (; at > index; --at) node = node->previous;
  list->cursor = node;
  list->cursorIndex = static_cast<uint16_t>(index);
  return node;
}

}  // namespace

void LineLimitStop() { RunErrorStop(kOutOfMemory, kLineLimitSite); }

void Init(LineList* list) { MakeEmpty(list); }

void Done(LineList* list) {
  FreeChain(list);
  MakeEmpty(list);
}

uint16_t Count(const LineList* list) { return list->lineCount; }

void AddBytes(LineList* list, const char* bytes, size_t length) {
  if (list->lineCount >= LineList::kMaxLines) LineLimitStop();
  Append(list, NewLineNode(bytes, length));
}

void Add(LineList* list, const Text& text) { AddBytes(list, text.data(), text.size()); }

Text Get(LineList* list, uint32_t index) {
  if (index >= list->lineCount) return Text();
  LineNode* node = NodeAt(list, index);
  return Text(LineBytes(node), node->length);
}

bool LineEquals(LineList* list, uint32_t index, const Text& text) {
  if (index >= list->lineCount) return false;
  LineNode* node = NodeAt(list, index);
  return node->length == text.size() &&
         std::memcmp(LineBytes(node), text.data(), text.size()) == 0;
}

bool LineHolds(LineList* list, uint32_t index, char c) {
  if (index >= list->lineCount) return false;
  LineNode* node = NodeAt(list, index);
  return std::memchr(LineBytes(node), c, node->length) != nullptr;
}

void SetAt(LineList* list, const Text& text, uint32_t index) {
  if (index >= list->lineCount) return;
  LineNode* old = NodeAt(list, index);
  if (old->length == text.size()) {
    if (text.size()) std::memcpy(LineBytes(old), text.data(), text.size());
    old->kind = kUnclassified;
    return;
  }
  LineNode* node = NewLineNode(text.data(), text.size());
  node->previous = old->previous;
  node->next = old->next;
  if (node->previous) node->previous->next = node; else list->head = node;
  if (node->next) node->next->previous = node; else list->tail = node;
  FreeLineNode(old);
  list->cursor = node;
}

void Delete(LineList* list, uint32_t index) {
  if (index >= list->lineCount) return;
  LineNode* node = NodeAt(list, index);
  if (node->previous) node->previous->next = node->next; else list->head = node->next;
  if (node->next) node->next->previous = node->previous; else list->tail = node->previous;
  // The cursor moves to the node that now holds this index, or back one at the end.
  if (node->next) {
    list->cursor = node->next;
  } else {
    list->cursor = node->previous;
    list->cursorIndex = static_cast<uint16_t>(index ? index - 1 : 0);
  }
  FreeLineNode(node);
  --list->lineCount;
}

void Clear(LineList* list) {
  FreeChain(list);
  MakeEmpty(list);
}

void CopyFrom(LineList* destination, LineList* source) {
  if (destination == source) return;
  Clear(destination);
  for (LineNode* node = source->head; node; node = node->next) {
    AddBytes(destination, LineBytes(node), node->length);
    destination->tail->kind = node->kind;
  }
}

void TakeFrom(LineList* destination, LineList* source) {
  if (destination == source) return;
  Clear(destination);
  destination->head = source->head;
  destination->tail = source->tail;
  destination->lineCount = source->lineCount;
  MakeEmpty(source);
}

void MoveFirstLine(LineList* from, LineList* to) {
  if (to->lineCount >= LineList::kMaxLines) LineLimitStop();
  Append(to, UnlinkFirst(from));
}

void DropFirstLine(LineList* list) { FreeLineNode(UnlinkFirst(list)); }

bool Equals(LineList* a, LineList* b) {
  if (a->lineCount != b->lineCount) return false;
  for (LineNode *x = a->head, *y = b->head; x; x = x->next, y = y->next) {
    if (x->length != y->length || std::memcmp(LineBytes(x), LineBytes(y), x->length) != 0)
      return false;
  }
  return true;
}

void LoadFromFile(LineList* list, std::string_view file_name) {
  TextReader file;
  TextOpen(file_name, &file);
  while (!TextEnded(&file)) {  // each line is read straight into its node
    size_t length = ReadTextLineInto(&file, LineRoom());
    if (list->lineCount >= LineList::kMaxLines) LineLimitStop();
    Append(list, NewLineNodeInRoom(length));
  }
  TextClose(&file);
}

void SaveToFile(LineList* list, std::string_view file_name) {
  if (list->lineCount == 0) return;
  DosFile file;
  DosCreate(file_name, &file);
  // Lines are gathered with their CR LF and handed over in large pieces.
  char pending[1 << 15];
  size_t used = 0;
  for (LineNode* node = list->head; node; node = node->next) {
    if (used + Text::kMax + 2 > sizeof pending) {
      DosWrite(&file, pending, used);
      used = 0;
    }
    CopyBytes(pending + used, LineBytes(node), node->length);
    used += node->length;
    pending[used++] = '\r';
    pending[used++] = '\n';
  }
  DosWrite(&file, pending, used);
  DosClose(&file);
}
