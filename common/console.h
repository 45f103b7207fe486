// The console: brismond's is the terminal itself (/dev/tty), ilbgen's standard output.
// Lines end with CR LF; CP866 text is shown legibly on a UTF-8 terminal, raw elsewhere.
#ifndef COMMON_CONSOLE_H_
#define COMMON_CONSOLE_H_

#include <string_view>

enum ConsoleKind {
  kConsoleTerminal,  // /dev/tty when it can be opened, else standard output
  kConsoleStdout,    // always standard output
};

// REQUIRES: called once at start, before any other console call.
void ConsoleOpen(ConsoleKind kind);
// Clears the screen and puts the cursor top left; does nothing without a terminal.
void ConsoleClearScreen();
// Writes a piece of a console line (CP866 bytes); a failure is the run-time error stop.
void ConsoleWrite(std::string_view piece);
// Writes the pieces, then CR LF. Pieces are not cut at 255 together.
void ConsoleLine(std::string_view first, std::string_view second = {});
// Writes out what is pending (called by the run-time error stop too).
void ConsoleFlush();

// Break (Ctrl-C). ilbgen and dbgdat end at once with exit code 255 and no message.
void BreakEndsAtOnce();
// brismond notices a break at its next console output or CheckBreak: pending keystrokes
// are discarded, "^C" and a line end shown, and the program exits with 255.
void BreakNoticedLater();
// Ends the program as above when a break is pending; otherwise returns.
void CheckBreak();

#endif  // COMMON_CONSOLE_H_
