// The console on standard output: CP866 bytes as they are for a file or a pipe, converted
// for a terminal or console window that shows Unicode, the screen cleared only on a console.
#include "common/console.h"

#include <string>

#include "common/common_state.h"
#include "common/dos_file.h"
#include "common/os.h"
#include "common/program_end.h"

namespace {

constexpr uint16_t kModule = 0x0002;

// CP866 bytes 0x80..0xFF as Unicode code points.
constexpr uint16_t kCp866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string* out, unsigned char c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
    return;
  }
  uint16_t u = kCp866[c - 0x80];
  if (u < 0x800) {
    *out += static_cast<char>(0xC0 | (u >> 6));
  } else {
    *out += static_cast<char>(0xE0 | (u >> 12));
    *out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  }
  *out += static_cast<char>(0x80 | (u & 0x3F));
}

// A console window takes UTF-16: the pending CP866 bytes are converted as they go out.
OsError WriteAsUtf16(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    units += static_cast<char16_t>(b < 0x80 ? b : kCp866[b - 0x80]);
  }
  return OsWriteConsoleUnits(OsStandardOutput(), units.data(), units.size());
}

// What is pending is written before any end; never inside a signal handler.
void FlushAtEnd(bool in_signal) {
  if (!in_signal) ConsoleFlush();
}

}  // namespace

void ConsoleOpen() {
  common.consoleOnTerminal = OsIsConsole(OsStandardOutput());
  common.consoleText = common.consoleOnTerminal ? OsConsoleTextOf(OsStandardOutput())
                                                : OsConsoleText::kBytes;
  AtProgramEnd(FlushAtEnd);
}

void ConsoleClearScreen() {
  if (!common.consoleOnTerminal) return;
  ConsoleFlush();
  OsError err = OsClearConsole(OsStandardOutput(), CheckBreak);
  if (err) RunErrorStop(DosErrorFromErrno(err, nullptr), RUN_ERROR_SITE(kModule));
}

void ConsoleWrite(std::string_view piece) {
  CheckBreak();
  if (common.consoleText != OsConsoleText::kUtf8) {
    common.consolePending.append(piece);
    return;
  }
  for (char c : piece) AppendUtf8(&common.consolePending, static_cast<unsigned char>(c));
}

void ConsoleLine(std::string_view first, std::string_view second) {
  ConsoleWrite(first);
  ConsoleWrite(second);
  common.consolePending += "\r\n";
  ConsoleFlush();
}

void ConsoleFlush() {
  if (common.consolePending.empty()) return;
  std::string out;
  out.swap(common.consolePending);  // a failure below stops the program; the stop must not retry it
  OsError err = common.consoleText == OsConsoleText::kUtf16
                    ? WriteAsUtf16(out)
                    : OsWriteAll(OsStandardOutput(), out.data(), out.size(), CheckBreak);
  if (err) RunErrorStop(DosErrorFromErrno(err, nullptr), RUN_ERROR_SITE(kModule));
}
