// The end of a program: the end work runs once, whichever end comes first, then the stop
// line, the break's "^C" or the signal's own end; handlers use only async-signal-safe calls.
#include "common/program_end.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "common/message.h"
#include "common/os.h"

namespace {

constexpr uint16_t kModule = 0x0004;

// The process ends with code, unless an end handler takes it over.
[[noreturn]] void Finish(int code) {
  if (EndHandler handler = common.endHandler) handler(code);
  OsExit(code);
}

// Each piece of work starts at most once: one that ends the program itself (a console that
// cannot be written) leaves the pieces after it to the end it starts.
void RunEndWork(bool in_signal) {
  while (common.endWorkDone < common.endWorkCount) {
    int next = common.endWorkDone;
    common.endWorkDone = next + 1;
    common.endWork[next](in_signal);
  }
}

void ShowBreak() { WriteForEnd(OsStandardOutput(), "^C\r\n", 4); }

// brismond's break, noticed at a check.
[[noreturn]] void EndWithBreak() {
  common.endAtOnce = 1;
  common.osWaiting = 0;
  OsDiscardPendingKeys();
  RunEndWork(false);
  ShowBreak();
  Finish(255);
}

// ilbgen's and dbgdat's break, and brismond's while it waits in the system: in the handler.
void EndAtOnce() {
  common.endAtOnce = 1;
  RunEndWork(true);
  OsExit(255);
}

void EndAtOnceShowingBreak() {
  common.endAtOnce = 1;
  OsDiscardPendingKeys();
  RunEndWork(true);
  ShowBreak();
  OsExit(255);
}

// A break that waits for the next check, unless the program waits in the system, where no
// check comes until the call returns (a full pipe, a FIFO that nobody opens).
void NoteBreak() {
  if (common.osWaiting) EndAtOnceShowingBreak();
  common.breakPending = 1;
}

// Any other ending signal: the end work, then the system ends the process its own way.
void EndByRequest() {
  common.endAtOnce = 1;
  RunEndWork(true);
}

// The stop's message after the end work: kept by a caller that takes messages as data
// (once: a stop while keeping it, out of memory, only shows it), else its single line on
// standard error for tools, else the DOS line on standard output. line: of file, for the
// line limit; 0 for any other stop.
void ShowStop(int code, ErrorSite site, std::string_view verb, std::string_view file,
              uint32_t line) {
  RunEndWork(false);
  char place[16];
  std::snprintf(place, sizeof place, "%04X:%04X", static_cast<unsigned>(site.segment),
                static_cast<unsigned>(site.offset));
  if (common.keptMessages && !common.keepingStop) {
    common.keepingStop = true;
    Message& m = common.keptMessages->emplace_back();  // in the list: nothing to free at the end
    m.id = line ? MessageId::kLineLimit : MessageId::kRunTimeError;
    if (line) {
      m.file = std::string(file);
      m.line = line;
      m.words = {std::string(place)};
    } else {
      m.words = {std::string(verb), std::string(file), std::to_string(code), std::string(place)};
    }
    return;
  }
  char text[8192];
  size_t n = StopText(text, sizeof text, common.messagesGnu,
                      common.programName ? common.programName : "", verb, file, line, code, place);
  // A break while the line waits for room ends the program (brismond: from the handler).
  OsWriteAll(common.messagesGnu ? OsStandardError() : OsStandardOutput(), text, n, CheckBreak);
}

// Out of memory: the stop, which itself takes no memory.
void OutOfMemory() { RunErrorStop(kOutOfMemory, RUN_ERROR_SITE(kModule)); }

}  // namespace

void AtProgramEnd(EndWork work) {
  int n = common.endWorkCount;
  if (n == CommonState::kMaxEndWork) return;
  common.endWork[n] = work;
  std::atomic_signal_fence(std::memory_order_release);  // a handler sees the work once counted
  common.endWorkCount = n + 1;
}

void EndProgram(int code) {
  RunEndWork(false);
  Finish(code);
}

void RunErrorStop(int code, ErrorSite site, std::string_view verb, std::string_view file) {
  ShowStop(code, site, verb, file, 0);
  Finish(code);
}

void LineLimitStopAt(ErrorSite site, std::string_view file, uint32_t line) {
  ShowStop(kOutOfMemory, site, {}, file.empty() ? std::string_view("<stdin>") : file, line);
  Finish(kOutOfMemory);
}

void StartProgramEnd(BreakMode mode) {
  std::set_new_handler(OutOfMemory);
  OsHandleBreak(mode == BreakMode::kEndsAtOnce ? EndAtOnce : NoteBreak, EndByRequest);
}

OsError WriteForEnd(OsHandle handle, const void* data, size_t n) {
  return common.endAtOnce ? OsWriteNoWait(handle, data, n) : OsWriteAll(handle, data, n);
}

void SetEndHandler(EndHandler handler) { common.endHandler = handler; }

void CheckBreak() {
  if (common.breakCheckHook) common.breakCheckHook();
  if (!common.breakPending) return;
  common.breakPending = 0;
  EndWithBreak();
}
