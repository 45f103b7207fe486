// The repeated-call listing: the source's call names, thinned out name by name, and the
// trace it leaves in "temp.txt", which shows the list as it stood before its last search.
//
// The listing examines names in the order of their first appearance: it searches out and
// removes each later copy (one search per copy, then one that finds nothing), then keeps
// the name when it had copies and removes it when not; the list goes to "temp.txt" before
// every search. It examines while three or more names stand at or behind the examined
// position, then removes the name at that position. Writing the file per search would cost
// the square of the list, so the steps are played out on counts and the file is written
// once, with what the last search would have left in it.
#include "expander/repeated_calls.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "expander/byte_view.h"

namespace {

// The names in list order; for each, the index where its name first appears; for each
// first appearance, how often the name appears in all.
struct NameTable {
  std::vector<std::string_view> names;  // views of the list's lines
  std::vector<uint32_t> first;
  std::vector<uint32_t> copies;  // indexed by a first appearance
};

void FillTable(LineList* list, NameTable* table) {
  uint32_t n = Count(list);
  table->names.reserve(n);
  for (LineNode* node = list->head; node; node = node->next)
    table->names.emplace_back(LineBytes(node), node->length);
  // Each name's first appearance, found through an open-addressed table of indexes + 1 at
  // most half full.
  // The hash's bits are spread over the table's (the top ones of a Fibonacci product).
  unsigned bits = 4;
  while ((size_t{1} << bits) < 2 * size_t{n}) ++bits;
  size_t slots = size_t{1} << bits;
  std::vector<uint32_t> first_index(slots, 0);
  ViewHash hash;
  table->first.resize(n);
  table->copies.assign(n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    std::string_view name = table->names[i];
    size_t at = static_cast<size_t>((uint64_t{hash(name)} * 0x9E3779B97F4A7C15u) >> (64 - bits));
    while (first_index[at] != 0 && !ViewEqual()(table->names[first_index[at] - 1], name))
      at = (at + 1) & (slots - 1);
    if (first_index[at] == 0) first_index[at] = i + 1;
    table->first[i] = first_index[at] - 1;
    ++table->copies[table->first[i]];
  }
}

// The names behind index `from` whose name first appears after it: what is left to
// examine once the name at `from` and every name before it have been examined.
std::vector<uint32_t> Unexamined(const NameTable& table, uint32_t from) {
  std::vector<uint32_t> rest;
  for (uint32_t i = from + 1; i < table.names.size(); ++i)
    if (table.first[i] > from) rest.push_back(i);
  return rest;
}

void AddName(LineList* list, std::string_view name) { AddBytes(list, name.data(), name.size()); }

}  // namespace

void ThinOutRepeatedCalls(LineList* names, LineList* result, std::string_view listing_file) {
  NameTable table;
  FillTable(names, &table);
  uint32_t n = static_cast<uint32_t>(table.names.size());

  // `waiting` counts the names at and behind the examined position.
  std::vector<uint32_t> kept;
  uint32_t waiting = n;
  bool examined_any = false;
  uint32_t last = 0;            // index of the name examined last
  size_t kept_before_last = 0;  // how many names were kept before it was examined
  for (uint32_t i = 0; i < n && waiting >= 3; ++i) {
    if (table.first[i] != i) continue;  // removed when its first copy was examined
    examined_any = true;
    last = i;
    kept_before_last = kept.size();
    waiting -= table.copies[i];
    if (table.copies[i] > 1) kept.push_back(i);
  }

  std::vector<uint32_t> rest;  // the names not examined, in order
  if (examined_any) {
    rest = Unexamined(table, last);
  } else {
    for (uint32_t i = 0; i < n; ++i) rest.push_back(i);
  }
  if (examined_any && !listing_file.empty()) {
    // Before its last search the list held the names kept earlier, the name examined
    // last (its later copies already gone) and the names not yet examined.
    LineList trace;
    Init(&trace, names->storage);
    for (size_t k = 0; k < kept_before_last; ++k) AddName(&trace, table.names[kept[k]]);
    AddName(&trace, table.names[last]);
    for (uint32_t i : rest) AddName(&trace, table.names[i]);
    SaveToFile(&trace, listing_file);
    Done(&trace);
  }

  // The listing ends with the kept names and the names not examined, less the one at
  // the examined position. (The table's names are the lines of result: built aside.)
  LineList listing;
  Init(&listing, result->storage);
  for (uint32_t k : kept) AddName(&listing, table.names[k]);
  for (size_t k = 1; k < rest.size(); ++k) AddName(&listing, table.names[rest[k]]);
  TakeFrom(result, &listing);
}
