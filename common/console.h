// The console of brismond and ilbgen: standard output, so a build log holds their lines.
// Lines end with CR LF; CP866 text goes out as UTF-8 under a UTF-8 locale (wherever
// standard output leads), through a Windows console window's Unicode output, raw elsewhere.
#ifndef COMMON_CONSOLE_H_
#define COMMON_CONSOLE_H_

#include <string_view>

// Nothing ever clears the screen: on a shared terminal that would erase what other tools
// printed. With --messages=gnu the console shows nothing (messages go to standard error).
// REQUIRES: called once at start, before any other console call; options handled.
void ConsoleOpen();
// Writes a piece of a console line (CP866 bytes); a failure is the run-time error stop.
// A pending break (brismond) ends the program first.
void ConsoleWrite(std::string_view piece);
// Writes the pieces, then CR LF. Pieces are not cut at 255 together.
void ConsoleLine(std::string_view first, std::string_view second = {});
// Writes out what is pending.
void ConsoleFlush();

#endif  // COMMON_CONSOLE_H_
