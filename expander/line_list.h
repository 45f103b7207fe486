// LineList: the expander's one container, an ordered list of text lines, with the reading
// of a text file into a list and the writing of a list as a text file.
#ifndef EXPANDER_LINE_LIST_H_
#define EXPANDER_LINE_LIST_H_

#include <cstdint>
#include <string_view>

#include "common/dos_file.h"
#include "common/text.h"
#include "expander/expander_state.h"

// The out-of-memory stop of a list that would hold line 65536 (run-time error 203).
[[noreturn]] void LineLimitStop();

// Makes the list empty without freeing (a fresh list); name is not changed.
void Init(LineList* list);
// Frees every node. REQUIRES: Init before the list is used again.
void Done(LineList* list);
uint16_t Count(const LineList* list);
// Appends a copy of text. Line 65536 is the out-of-memory stop (run-time error 203).
void Add(LineList* list, const Text& text);
// As Add, for a line given as bytes. REQUIRES: length <= 255.
void AddBytes(LineList* list, const char* bytes, size_t length);
// A copy of the line at index; empty text when the index is not valid.
Text Get(LineList* list, uint32_t index);
// True when the line at index is a valid index and equals text byte for byte; compares
// in place, without the copy that Get makes.
bool LineEquals(LineList* list, uint32_t index, const Text& text);
// True when index is valid and its line holds the byte c; looks in place.
bool LineHolds(LineList* list, uint32_t index, char c);
// Replaces the line at index; nothing when the index is not valid.
void SetAt(LineList* list, const Text& text, uint32_t index);
// Removes the line at index; nothing when the index is not valid.
void Delete(LineList* list, uint32_t index);
// Frees every node and makes the list empty; name is not changed.
void Clear(LineList* list);
// Clears destination, then appends a copy of every source line; names are left alone.
void CopyFrom(LineList* destination, LineList* source);
// Clears destination and moves every line of source into it, leaving source empty;
// what CopyFrom then Clear of the source would leave, without copying a line.
void TakeFrom(LineList* destination, LineList* source);
// Moves the first line of from behind the last of to, without copying it.
// REQUIRES: from is not empty, and to is not from.
void MoveFirstLine(LineList* from, LineList* to);
// Removes the first line. REQUIRES: the list is not empty.
void DropFirstLine(LineList* list);
// Same count and the same lines byte for byte; names are not compared.
bool Equals(LineList* a, LineList* b);
// Appends every line of the open text file, each marked when it was cut. handled: lines
// counted towards the 65535 besides the list's own; line 65536 is the out-of-memory stop.
void AppendFileLines(LineList* list, DosFile* file, uint32_t handled);
// Appends every line of the named text file; a failure is the run-time error stop.
void LoadFromFile(LineList* list, std::string_view file_name);
// Writes every line with CR LF; does nothing at all (no file created) when the list is empty.
void SaveToFile(LineList* list, std::string_view file_name);

#endif  // EXPANDER_LINE_LIST_H_
