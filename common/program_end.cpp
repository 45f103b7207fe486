// The end of a program: the end work runs once, whichever end comes first, then the stop
// line, the break's "^C" or the signal's own end; handlers use only async-signal-safe calls.
#include "common/program_end.h"

#include <cstdio>
#include <string>

#include "common/os.h"

namespace {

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

[[noreturn]] void EndWithBreak() {
  OsDiscardPendingKeys();
  RunEndWork(false);
  OsWriteAll(OsStandardOutput(), "^C\r\n", 4);
  Finish(255);
}

void EndAtOnce() {
  RunEndWork(true);
  OsExit(255);
}

void NoteBreak() { common.breakPending = 1; }

std::string SiteText(ErrorSite site) {
  char place[16];
  std::snprintf(place, sizeof place, "%04X:%04X", static_cast<unsigned>(site.segment),
                static_cast<unsigned>(site.offset));
  return place;
}

// The stop's message: kept by a caller that takes messages as data, else its single line on
// standard error for tools, else its DOS line on standard output.
void ShowStop(const Message& message) {
  if (common.keptMessages) {
    common.keptMessages->push_back(message);
  } else if (common.messagesGnu) {
    std::string text = GnuText(message, common.programName ? common.programName : "");
    OsWriteAll(OsStandardError(), text.data(), text.size());
  } else {
    for (std::string line : DosLines(message)) {
      line += "\r\n";
      OsWriteAll(OsStandardOutput(), line.data(), line.size());
    }
  }
}

// A termination request: the end work, then the system ends the process its own way.
void EndByRequest() { RunEndWork(true); }

}  // namespace

void AtProgramEnd(EndWork work) {
  if (common.endWorkCount < CommonState::kMaxEndWork)
    common.endWork[common.endWorkCount++] = work;
}

void EndProgram(int code) {
  RunEndWork(false);
  Finish(code);
}

void RunErrorStop(int code, ErrorSite site, std::string_view verb, std::string_view file) {
  RunEndWork(false);
  {  // the message is gone before the end, which an end handler may jump out of
    Message m;
    m.id = MessageId::kRunTimeError;
    m.words = {std::string(verb), std::string(file), std::to_string(code), SiteText(site)};
    ShowStop(m);
  }
  Finish(code);
}

void LineLimitStopAt(ErrorSite site, std::string_view file, uint32_t line) {
  RunEndWork(false);
  {
    Message m;
    m.id = MessageId::kLineLimit;
    m.file = file.empty() ? std::string("<stdin>") : std::string(file);
    m.line = line;
    m.words = {SiteText(site)};
    ShowStop(m);
  }
  Finish(kOutOfMemory);
}

void BreakEndsAtOnce() { OsHandleBreak(EndAtOnce, EndByRequest); }

void BreakNoticedLater() { OsHandleBreak(NoteBreak, EndByRequest); }

void SetEndHandler(EndHandler handler) { common.endHandler = handler; }

void CheckBreak() {
  if (common.breakCheckHook) common.breakCheckHook();
  if (!common.breakPending) return;
  common.breakPending = 0;
  EndWithBreak();
}
