// Text files by the DOS text-line rules: CR ends a line (one LF after it belongs to it),
// Ctrl-Z ends the text, lines are cut at 255 bytes, lines are written with CR LF. What a
// reading meets that the rules hide (a cut line, line feeds alone) is warned of.
#ifndef COMMON_TEXT_FILE_H_
#define COMMON_TEXT_FILE_H_

#include <cstdint>
#include <string_view>

#include "common/dos_file.h"
#include "common/text.h"

// The reading of an open file as text, line by line. The read buffer is searched once for
// the bytes that matter to lines (CR, LF, Ctrl-Z), a block of 64 at a time; each line takes
// the next of them, so a line costs little more than copying its bytes.
struct TextReader {
  DosFile* file = nullptr;
  uint32_t line = 0;         // lines handed out so far
  bool lfEndsLine = false;   // --lf: a LF alone ends a line too
  bool lfWarned = false;     // the first LF alone has been warned of
  size_t scanAt = 0;         // the block of the buffer that scanMask covers starts here
  uint64_t scanMask = 0;     // bit i: byte scanAt + i matters and has not been passed
};

// Starts reading file (open for reading; standard input where its last reading ended) as
// text. Lines also end at a LF alone when --lf was given. REQUIRES: nothing else reads
// file while reader does.
void TextStart(TextReader* reader, DosFile* file);

// True when no byte is left or the next byte is Ctrl-Z (which is never consumed).
bool TextEnded(TextReader* reader);
// Reads one line and its line end into bytes (room for 255); returns the line's length.
// The part of a line past 255 bytes is skipped (*cut, when given, tells), with a warning
// naming the file and line; the file's first LF alone is warned of once (lines end at
// CR). At the end of the text the line is empty.
size_t ReadTextLineInto(TextReader* reader, char* bytes, bool* cut = nullptr);
// As ReadTextLineInto, as a Text.
Text ReadTextLine(TextReader* reader);

// Writes the line's bytes followed by CR LF.
void WriteTextLine(DosFile* file, const Text& line);

#endif  // COMMON_TEXT_FILE_H_
