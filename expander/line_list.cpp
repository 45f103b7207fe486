// LineList: a singly linked chain of nodes from the line storage, each holding its line's
// bytes behind it, with its tail kept for appending.
#include "expander/line_list.h"

#include <cstring>

#include "common/dos_file.h"
#include "common/program_end.h"
#include "common/text_file.h"

namespace {

constexpr uint16_t kModule = 0x0101;
// Where the stop says a list ran out of lines: the place brismond has always named.
constexpr ErrorSite kLineLimitSite{kModule, 100};

constexpr size_t kMostNodeGranules =
    (sizeof(LineNode) + Text::kMax + LineStorage::kGranule - 1) / LineStorage::kGranule;
static_assert(kMostNodeGranules <= LineStorage::kMostGranules, "a node fits a piece");
// Lines taken from the reader in one call when a file is appended.
constexpr size_t kLinesPerReading = 512;

// Unlinks the first node and returns it. REQUIRES: the list is not empty.
LineNode* UnlinkFirst(LineList* list) {
  LineNode* node = list->head;
  list->head = node->next;
  if (!list->head) list->tail = nullptr;
  --list->lineCount;
  return node;
}

void FreeNode(LineStorage* storage, LineNode* node) {
  GivePiece(storage, node, NodeGranules(node->length));
}

// Appends the first n lines of a reading as lines of file numbered on from *number, their
// nodes carved in one stretch, each marked when it was cut and known to hold no call when it
// holds no ".". REQUIRES: the list has room for them.
void AppendReading(LineList* list, const TextLineView* lines, size_t n, uint16_t file,
                   uint32_t* number) {
  if (n == 0) return;
  // The lines of a reading lie in order in one stretch of memory (at most a read buffer,
  // 64 KiB, or the reader's room for one line; a block is 2 MiB),
  // so their bytes together are at most the stretch's: the nodes' room is known before
  // they are made, and what they leave of it goes back.
  const char* const stop = lines[n - 1].bytes + lines[n - 1].length;
  const size_t most = NodeGranules(static_cast<size_t>(stop - lines[0].bytes)) *
                      LineStorage::kGranule + n * (sizeof(LineNode) + LineStorage::kGranule);
  char* at = static_cast<char*>(TakeStretch(list->storage, most));
  LineNode* const first = reinterpret_cast<LineNode*>(at);
  LineNode* node = first;
  // One search finds each "." in the stretch.
  const char* dot = nullptr;  // the first "." at or after the line's bytes, or stop
  uint32_t line_number = *number;
  for (const TextLineView* line = lines; line != lines + n; ++line) {
    if (dot < line->bytes) {
      dot = static_cast<const char*>(std::memchr(line->bytes, '.', stop - line->bytes));
      if (!dot) dot = stop;
    }
    node = reinterpret_cast<LineNode*>(at);
    node->origin = LineOrigin{++line_number, 0, file};
    node->length = line->length;
    node->cut = line->cut;
    node->kind = dot < line->bytes + line->length ? kUnclassified : kNoCall;
    CopyBytes(LineBytes(node), line->bytes, line->length);
    at += NodeGranules(line->length) * LineStorage::kGranule;
    node->next = reinterpret_cast<LineNode*>(at);  // the next line's node
  }
  node->next = nullptr;
  GiveBackStretchEnd(list->storage, at);
  if (list->tail) list->tail->next = first; else list->head = first;
  list->tail = node;
  list->lineCount = static_cast<uint16_t>(list->lineCount + n);
  *number = line_number;
}

void MakeEmpty(LineList* list) {
  list->head = nullptr;
  list->tail = nullptr;
  list->lineCount = 0;
}

}  // namespace

void LineLimitStop() { RunErrorStop(kOutOfMemory, kLineLimitSite); }


void Init(LineList* list, LineStorage* storage) {
  MakeEmpty(list);
  list->storage = storage;
}

void Done(LineList* list) {
  LineNode* node = list->head;
  while (node) {
    LineNode* next = node->next;
    FreeNode(list->storage, node);
    node = next;
  }
  MakeEmpty(list);
}

uint16_t Count(const LineList* list) { return list->lineCount; }

void Add(LineList* list, const Text& text, LineOrigin origin) {
  AddBytes(list, text.data(), text.size(), origin);
}

void TakeFrom(LineList* destination, LineList* source) {
  if (destination == source) return;
  Done(destination);
  destination->head = source->head;
  destination->tail = source->tail;
  destination->lineCount = source->lineCount;
  MakeEmpty(source);
}

void MoveFirstLine(LineList* from, LineList* to) {
  if (to->lineCount >= LineList::kMaxLines) LineLimitStop();
  AppendNode(to, UnlinkFirst(from));
}

void DropFirstLine(LineList* list) { FreeNode(list->storage, UnlinkFirst(list)); }

bool Equals(const LineList* a, const LineList* b) {
  if (a->lineCount != b->lineCount) return false;
  for (const LineNode *x = a->head, *y = b->head; x; x = x->next, y = y->next) {
    if (x->length != y->length || std::memcmp(LineBytes(x), LineBytes(y), x->length) != 0)
      return false;
  }
  return true;
}

void AppendFileLines(LineList* list, DosFile* in, uint16_t file, uint32_t handled) {
  uint32_t number = 0;
  TextReader text;
  TextStart(&text, in);
  TextLineView lines[kLinesPerReading];
  for (size_t n; (n = ReadTextLines(&text, lines, kLinesPerReading)) > 0;) {
    uint32_t counted = handled + list->lineCount;
    size_t room = counted < LineList::kMaxLines ? LineList::kMaxLines - counted : 0;
    AppendReading(list, lines, n < room ? n : room, file, &number);
    if (n > room) LineLimitStopAt(kLineLimitSite, in->path, number + 1);
  }
}

void SaveToFile(const LineList* list, std::string_view file_name) {
  if (list->lineCount == 0) return;
  DosFile file;
  DosCreate(file_name, &file);
  // Lines are gathered with their CR LF and handed over in pieces large enough to be
  // written straight from here; each round gathers as many lines as surely fit.
  constexpr size_t kMostBytes = Text::kMax + 2;
  char pending[1 << 17];
  size_t used = 0;
  for (const LineNode* node = list->head; node;) {
    if (sizeof pending - used < kMostBytes) {
      DosWrite(&file, pending, used);
      used = 0;
    }
    for (size_t fit = (sizeof pending - used) / kMostBytes; fit > 0 && node; --fit) {
      const size_t length = node->length;
      const LineNode* const next = node->next;
      CopyBytes(pending + used, LineBytes(node), length);
      std::memcpy(pending + used + length, "\r\n", 2);
      used += length + 2;
      node = next;
    }
  }
  DosWrite(&file, pending, used);
  DosClose(&file);
}
