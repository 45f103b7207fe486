// LineList: a doubly linked chain of pooled nodes, each holding its line's bytes behind it.
// A remembered cursor makes Get(i), Get(i+1), ... constant time per step.
#include "expander/line_list.h"

#include <new>

#include "common/dos_file.h"
#include "common/memory_block.h"
#include "common/program_end.h"
#include "common/text_file.h"

namespace {

constexpr uint16_t kModule = 0x0101;

char* Bytes(LineNode* node) { return reinterpret_cast<char*>(node + 1); }

uint64_t changes = 0;  // every change of any list's lines takes the next stamp

void Touch(LineList* list) { list->version = ++changes; }

// Nodes come from large blocks, carved in 16-byte granules, and freed nodes wait on a list
// per size for the next line of that size: the passes and every expanded call create and
// free many short lines, and a line costs its bytes plus its links, not a heap block.
// Under AddressSanitizer, memory that is not a live node is poisoned, so misuse is seen.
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

constexpr size_t kGranule = 16;
constexpr size_t kSizeClasses = (sizeof(LineNode) + Text::kMax + kGranule - 1) / kGranule + 1;

struct FreeSlot {
  FreeSlot* next;
};
FreeSlot* freeSlots[kSizeClasses];
char* blockNext = nullptr;
size_t blockLeft = 0;

size_t SizeClass(size_t length) { return (sizeof(LineNode) + length + kGranule - 1) / kGranule; }

void* TakeMemory(size_t length) {
  size_t size_class = SizeClass(length);
  size_t bytes = size_class * kGranule;
  if (FreeSlot* slot = freeSlots[size_class]) {
    UNPOISON(slot, sizeof(FreeSlot));
    freeSlots[size_class] = slot->next;
    UNPOISON(slot, bytes);
    return slot;
  }
  if (blockLeft < bytes) {
    blockNext = static_cast<char*>(AllocateMemoryBlock());
    if (!blockNext) return nullptr;
    blockLeft = kMemoryBlockSize;
    POISON(blockNext, blockLeft);
  }
  void* memory = blockNext;
  blockNext += bytes;
  blockLeft -= bytes;
  UNPOISON(memory, bytes);
  return memory;
}

void GiveMemory(LineNode* node) {
  size_t size_class = SizeClass(node->length);
  FreeSlot* slot = reinterpret_cast<FreeSlot*>(node);
  slot->next = freeSlots[size_class];
  freeSlots[size_class] = slot;
  POISON(slot, size_class * kGranule);
}

LineNode* NewNode(const char* bytes, size_t length) {
  void* memory = TakeMemory(length);
  if (!memory) RunErrorStop(kOutOfMemory, RUN_ERROR_SITE(kModule));
  LineNode* node = static_cast<LineNode*>(memory);
  node->next = nullptr;
  node->previous = nullptr;
  node->length = static_cast<uint8_t>(length);
  if (length) std::memcpy(Bytes(node), bytes, length);
  return node;
}

LineNode* NewNode(const Text& text) { return NewNode(text.data(), text.size()); }

// Appends a line given as bytes. REQUIRES: length <= 255.
void AddBytes(LineList* list, const char* bytes, size_t length) {
  if (list->lineCount >= LineList::kMaxLines) RunErrorStop(kOutOfMemory, RUN_ERROR_SITE(kModule));
  LineNode* node = NewNode(bytes, length);
  node->previous = list->tail;
  if (list->tail) list->tail->next = node;
  if (!list->head) list->head = node;
  list->tail = node;
  ++list->lineCount;
  Touch(list);
}

void FreeNode(LineNode* node) { GiveMemory(node); }

void FreeChain(LineList* list) {
  LineNode* node = list->head;
  while (node) {
    LineNode* next = node->next;
    FreeNode(node);
    node = next;
  }
}

void MakeEmpty(LineList* list) {
  list->head = nullptr;
  list->tail = nullptr;
  list->lineCount = 0;
  list->cursor = nullptr;
  list->cursorIndex = 0;
  Touch(list);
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

void Init(LineList* list) { MakeEmpty(list); }

void Done(LineList* list) {
  FreeChain(list);
  MakeEmpty(list);
}

uint16_t Count(const LineList* list) { return list->lineCount; }

uint64_t Version(const LineList* list) { return list->version; }

void Add(LineList* list, const Text& text) { AddBytes(list, text.data(), text.size()); }

Text Get(LineList* list, uint32_t index) {
  if (index >= list->lineCount) return Text();
  LineNode* node = NodeAt(list, index);
  return Text(Bytes(node), node->length);
}

bool LineEquals(LineList* list, uint32_t index, const Text& text) {
  if (index >= list->lineCount) return false;
  LineNode* node = NodeAt(list, index);
  return node->length == text.size() && std::memcmp(Bytes(node), text.data(), text.size()) == 0;
}

bool LineHolds(LineList* list, uint32_t index, char c) {
  if (index >= list->lineCount) return false;
  LineNode* node = NodeAt(list, index);
  return std::memchr(Bytes(node), c, node->length) != nullptr;
}

void SetAt(LineList* list, const Text& text, uint32_t index) {
  if (index >= list->lineCount) return;
  LineNode* old = NodeAt(list, index);
  Touch(list);
  if (old->length == text.size()) {
    if (text.size()) std::memcpy(Bytes(old), text.data(), text.size());
    return;
  }
  LineNode* node = NewNode(text);
  node->previous = old->previous;
  node->next = old->next;
  if (node->previous) node->previous->next = node; else list->head = node;
  if (node->next) node->next->previous = node; else list->tail = node;
  FreeNode(old);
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
  FreeNode(node);
  --list->lineCount;
  Touch(list);
}

void Clear(LineList* list) {
  FreeChain(list);
  MakeEmpty(list);
}

void CopyFrom(LineList* destination, LineList* source) {
  if (destination == source) return;
  Clear(destination);
  for (LineNode* node = source->head; node; node = node->next)
    AddBytes(destination, Bytes(node), node->length);
}

void TakeFrom(LineList* destination, LineList* source) {
  if (destination == source) return;
  Clear(destination);
  destination->head = source->head;
  destination->tail = source->tail;
  destination->lineCount = source->lineCount;
  Touch(destination);
  MakeEmpty(source);
}

bool Equals(LineList* a, LineList* b) {
  if (a->lineCount != b->lineCount) return false;
  for (LineNode *x = a->head, *y = b->head; x; x = x->next, y = y->next) {
    if (x->length != y->length || std::memcmp(Bytes(x), Bytes(y), x->length) != 0) return false;
  }
  return true;
}

void LoadFromFile(LineList* list, std::string_view file_name) {
  DosFile file;
  DosOpenRead(file_name, &file);
  char line[Text::kMax];
  while (!TextEnded(&file)) AddBytes(list, line, ReadTextLineInto(&file, line));
  DosClose(&file);
}

void SaveToFile(LineList* list, std::string_view file_name) {
  if (list->lineCount == 0) return;
  DosFile file;
  DosCreate(file_name, &file);
  for (LineNode* node = list->head; node; node = node->next) {
    DosWrite(&file, Bytes(node), node->length);
    DosWrite(&file, "\r\n", 2);  // every line ends with CR LF
  }
  DosClose(&file);
}
