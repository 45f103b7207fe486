// The console and the break. brismond's console is the terminal (/dev/tty) so it cannot be
// redirected; without a terminal, and for ilbgen, it is standard output.
#include "common/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "common/dos_file.h"
#include "common/run_error.h"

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

int consoleFd = 1;
bool onTerminal = false;  // the console is a terminal: clear the screen, flush input
bool showUtf8 = false;    // that terminal's locale is UTF-8: show CP866 legibly
std::string pending;
volatile sig_atomic_t breakPending = 0;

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

bool LocaleIsUtf8() {
  if (!std::setlocale(LC_CTYPE, "")) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Writes all bytes to the console; returns 0 or the errno of the failure.
int WriteConsole(const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(consoleFd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return EIO;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

void EndAtOnce(int) {
  DosWriteOutPending();
  _exit(255);
}

void NoteBreak(int) { breakPending = 1; }

void Install(void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocked read returns and notices the break
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, not a silent death
}

}  // namespace

void ConsoleOpen(ConsoleKind kind) {
  consoleFd = 1;
  if (kind == kConsoleTerminal) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) consoleFd = fd;
  }
  onTerminal = isatty(consoleFd) == 1;
  showUtf8 = onTerminal && LocaleIsUtf8();
  RunErrorAtStop(ConsoleFlush);
}

void ConsoleClearScreen() {
  if (!onTerminal) return;
  pending += "\x1b[H\x1b[2J";
  ConsoleFlush();
}

void ConsoleWrite(std::string_view piece) {
  CheckBreak();
  if (!showUtf8) {
    pending.append(piece);
    return;
  }
  for (char c : piece) AppendUtf8(&pending, static_cast<unsigned char>(c));
}

void ConsoleLine(std::string_view first, std::string_view second) {
  ConsoleWrite(first);
  ConsoleWrite(second);
  pending += "\r\n";
  ConsoleFlush();
}

void ConsoleFlush() {
  if (pending.empty()) return;
  std::string out;
  out.swap(pending);  // a failure below stops the program; the stop must not retry it
  int err = WriteConsole(out.data(), out.size());
  if (err) RunErrorStop(DosErrorFromErrno(err, nullptr), RUN_ERROR_SITE(kModule));
}

void BreakEndsAtOnce() { Install(EndAtOnce); }

void BreakNoticedLater() { Install(NoteBreak); }

void CheckBreak() {
  if (!breakPending) return;
  breakPending = 0;
  if (onTerminal) tcflush(consoleFd, TCIFLUSH);
  pending += "^C\r\n";
  std::string out;
  out.swap(pending);
  WriteConsole(out.data(), out.size());
  DosWriteOutPending();
  _exit(255);
}
