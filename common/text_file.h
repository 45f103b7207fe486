// Text files by the DOS text-line rules: CR ends a line (one LF after it belongs to it),
// Ctrl-Z ends the text, lines are cut at 255 bytes, lines are written with CR LF.
#ifndef COMMON_TEXT_FILE_H_
#define COMMON_TEXT_FILE_H_

#include "common/dos_file.h"
#include "common/text.h"

// True when no byte is left or the next byte is Ctrl-Z (which is never consumed).
bool TextEnded(DosFile* file);
// Reads one line and its line end; the part of a line past 255 bytes is skipped.
// At the end of the text the line is empty.
Text ReadTextLine(DosFile* file);
// As ReadTextLine, into bytes (room for 255); returns the line's length. *cut, when
// given, tells whether bytes past the 255th were skipped.
size_t ReadTextLineInto(DosFile* file, char* bytes, bool* cut = nullptr);
// Writes the line's bytes followed by CR LF.
void WriteTextLine(DosFile* file, const Text& line);

#endif  // COMMON_TEXT_FILE_H_
