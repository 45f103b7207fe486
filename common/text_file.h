// Text files by the DOS text-line rules: CR ends a line (one LF after it belongs to it),
// Ctrl-Z ends the text, lines are cut at 255 bytes, lines are written with CR LF. What a
// reading meets that the rules hide (a cut line, line feeds alone) is warned of.
#ifndef COMMON_TEXT_FILE_H_
#define COMMON_TEXT_FILE_H_

#include <cstdint>
#include <string_view>

#include "common/dos_file.h"
#include "common/text.h"

// The reading of an open file as text. The read buffer is searched once for the bytes
// that matter to lines (CR, LF, Ctrl-Z), a block of 64 at a time, and a caller takes every
// line of a buffer in one call, as views of it: a line costs little more than its bytes.
struct TextReader {
  DosFile* file = nullptr;
  uint32_t line = 0;         // lines handed out so far
  bool lfEndsLine = false;   // --lf: a LF alone ends a line too
  bool lfWarned = false;     // the first LF alone has been warned of
  bool crLast = false;       // a line ended at the buffer's last byte, a CR: a LF first in
                             // the next buffer belongs to it
  size_t scanAt = 0;         // the block of the buffer that scanMask covers starts here
  uint64_t scanMask = 0;     // bit i: byte scanAt + i matters and has not been passed
  char room[Text::kMax];     // a line that ran across a refill
};

// A line as read: its bytes (at most 255) and whether the line was longer (its rest skipped).
struct TextLineView {
  const char* bytes;
  uint8_t length;
  bool cut;
};

// Starts reading file (open for reading; standard input where its last reading ended) as
// text. Lines also end at a LF alone when --lf was given. REQUIRES: nothing else reads
// file while reader does.
void TextStart(TextReader* reader, DosFile* file);

// True when no byte is left or the next byte is Ctrl-Z (which is never consumed).
bool TextEnded(TextReader* reader);
// Reads the next lines, at most room (>= 1) of them, into lines; returns how many, 0 at the
// end of the text. The lines are views of the read buffer (or of the reader, for a line
// that ran across a refill), valid until the reader is used again; they lie in order in
// one stretch of memory, each line's bytes behind the one before. The part of a line past
// 255 bytes is skipped (cut tells), with a warning naming the file and line; the file's
// first LF alone is warned of once (lines end at CR). A line's warnings come as it is
// handed out, and a reading ends before a line that warns, so a caller that stops at a
// line has seen the warnings of no line after it.
size_t ReadTextLines(TextReader* reader, TextLineView* lines, size_t room);
// Reads one line and its line end into bytes (room for 255) as ReadTextLines; returns the
// line's length (*cut, when given, tells whether it was cut). At the end of the text the
// line is empty.
size_t ReadTextLineInto(TextReader* reader, char* bytes, bool* cut = nullptr);
// As ReadTextLineInto, as a Text.
Text ReadTextLine(TextReader* reader);

// Writes the line's bytes followed by CR LF.
void WriteTextLine(DosFile* file, const Text& line);

#endif  // COMMON_TEXT_FILE_H_
