// The end of a program: the end work runs once, whichever end comes first, then the stop
// line, the break's "^C" or the signal's own end; handlers use only async-signal-safe calls.
#include "common/program_end.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/os.h"

namespace {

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
  if (isatty(0) == 1) tcflush(0, TCIFLUSH);  // pending keystrokes are discarded
  RunEndWork(false);
  OsWriteAll(1, "^C\r\n", 4);
  _exit(255);
}

void EndAtOnce(int) {
  RunEndWork(true);
  _exit(255);
}

void NoteBreak(int) { common.breakPending = 1; }

// SIGTERM and SIGHUP: the end work, then the signal ends the process as it would have.
void EndBySignal(int signal_number) {
  RunEndWork(true);
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);  // delivered as the handler returns
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  action.sa_flags = 0;  // no restart: a blocked open or read returns and notices the break
  sigaction(signal_number, &action, nullptr);
}

void InstallAll(void (*on_break)(int)) {
  Install(SIGINT, on_break);
  Install(SIGTERM, EndBySignal);
  Install(SIGHUP, EndBySignal);
  ::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, not a silent death
}

}  // namespace

void AtProgramEnd(EndWork work) {
  if (common.endWorkCount < CommonState::kMaxEndWork)
    common.endWork[common.endWorkCount++] = work;
}

void EndProgram(int code) {
  RunEndWork(false);
  _exit(code);
}

void RunErrorStop(int code, ErrorSite site) {
  RunEndWork(false);
  char line[64];
  int n = std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", code,
                        static_cast<unsigned>(site.segment), static_cast<unsigned>(site.offset));
  OsWriteAll(1, line, static_cast<size_t>(n));
  _exit(code);
}

void BreakEndsAtOnce() {
  InstallAll(EndAtOnce);
}

void BreakNoticedLater() {
  InstallAll(NoteBreak);
}

void CheckBreak() {
  if (!common.breakPending) return;
  common.breakPending = 0;
  EndWithBreak();
}
