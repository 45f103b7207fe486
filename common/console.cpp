// The console on standard output: CP866 bytes as they are, or converted for a UTF-8 locale
// or a console window that shows Unicode.
#include "common/console.h"

#include <string>

#include "common/common_state.h"
#include "common/cp866.h"
#include "common/dos_file.h"
#include "common/options.h"
#include "common/os.h"
#include "common/program_end.h"

namespace {

constexpr uint16_t kModule = 0x0002;

void AppendUtf8(std::string* out, unsigned char c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
    return;
  }
  uint16_t u = kCp866High[c - 0x80];
  if (u < 0x800) {
    *out += static_cast<char>(0xC0 | (u >> 6));
  } else {
    *out += static_cast<char>(0xE0 | (u >> 12));
    *out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  }
  *out += static_cast<char>(0x80 | (u & 0x3F));
}

// A console window takes UTF-16: the pending CP866 bytes are converted as they go out, a
// piece at a time, so that an end out of memory still shows them.
OsError WriteAsUtf16(std::string_view bytes) {
  char16_t units[256];
  while (!bytes.empty()) {
    size_t n = bytes.size() < 256 ? bytes.size() : 256;
    for (size_t i = 0; i < n; ++i) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      units[i] = static_cast<char16_t>(b < 0x80 ? b : kCp866High[b - 0x80]);
    }
    if (OsError err = OsWriteConsoleUnits(OsStandardOutput(), units, n)) return err;
    bytes.remove_prefix(n);
  }
  return 0;
}

// What is pending is written before any end; never inside a signal handler, and after a
// break only what standard output takes without waiting.
void FlushAtEnd(bool in_signal) {
  if (in_signal) return;
  if (!common.endAtOnce) {
    ConsoleFlush();
    return;
  }
  std::string out;
  out.swap(common.consolePending);
  if (common.consoleText == OsConsoleText::kUtf16)
    WriteAsUtf16(out);
  else
    WriteForEnd(OsStandardOutput(), out.data(), out.size());
}

}  // namespace

void ConsoleOpen() {
  common.consoleText = OsConsoleTextOf(OsStandardOutput());
  common.consoleSilent = MessagesForTools();
  AtProgramEnd(FlushAtEnd);
}

void ConsoleWrite(std::string_view piece) {
  CheckBreak();
  if (common.consoleSilent) return;
  if (common.consoleText != OsConsoleText::kUtf8) {
    common.consolePending.append(piece);
    return;
  }
  for (char c : piece) AppendUtf8(&common.consolePending, static_cast<unsigned char>(c));
}

void ConsoleLine(std::string_view first, std::string_view second) {
  ConsoleWrite(first);
  ConsoleWrite(second);
  if (common.consoleSilent) return;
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
  if (err) {
    RunErrorStop(DosErrorFromErrno(err, nullptr), RUN_ERROR_SITE(kModule), "write standard output");
  }
}
