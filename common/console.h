// The console of brismond and ilbgen: standard output, so a build log holds their lines.
// Lines end with CR LF; CP866 text is shown legibly on a UTF-8 terminal or a Windows
// console window, raw elsewhere.
#ifndef COMMON_CONSOLE_H_
#define COMMON_CONSOLE_H_

#include <string_view>

// REQUIRES: called once at start, before any other console call.
void ConsoleOpen();
// Clears the screen and puts the cursor top left, only when standard output is a terminal
// whose TERM is set and is not "dumb", or a Windows console window.
void ConsoleClearScreen();
// Writes a piece of a console line (CP866 bytes); a failure is the run-time error stop.
// A pending break (brismond) ends the program first.
void ConsoleWrite(std::string_view piece);
// Writes the pieces, then CR LF. Pieces are not cut at 255 together.
void ConsoleLine(std::string_view first, std::string_view second = {});
// Writes out what is pending.
void ConsoleFlush();

#endif  // COMMON_CONSOLE_H_
