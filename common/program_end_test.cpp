// The end handler: every end of a program does its end work and shows its message, then
// hands its exit code to the handler; the reset afterwards closes what the run left open.
#include "common/program_end.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <string>

#include "common/common_state.h"
#include "common/dos_file.h"
#include "common/os.h"
#include "tests/scratch_dir.h"

namespace {

std::jmp_buf backHere;
int endedWith;
int endWorkRuns;

[[noreturn]] void JumpBack(int code) {
  endedWith = code;
  std::longjmp(backHere, 1);
}

void CountEndWork(bool) { ++endWorkRuns; }

void EndByProgram() { EndProgram(1); }
void EndByStop() { RunErrorStop(kOutOfMemory, ErrorSite{0x0101, 0x0064}); }
void EndByBreak() {
  common.breakPending = 1;
  CheckBreak();
}

// The end, run with the handler set and standard output in a file; the code the handler
// got (-1 when the end returned) and what the end wrote.
int RunEnd(void (*end)(), const std::string& out_path, std::string* shown) {
  ResetCommonState();
  AtProgramEnd(CountEndWork);
  endWorkRuns = 0;
  endedWith = -1;
  SetEndHandler(JumpBack);
  std::fflush(stdout);
  int saved = dup(1);
  OsHandle out;
  EXPECT_EQ(OsOpen(out_path, OsOpenMode::kCreateTruncate, &out), 0);
  dup2(static_cast<int>(out), 1);
  OsClose(out);
  if (setjmp(backHere) == 0) end();
  dup2(saved, 1);
  close(saved);
  OsHandle file;
  shown->clear();
  if (OsOpen(out_path, OsOpenMode::kRead, &file) == 0) {
    char buffer[256];
    size_t got = 0;
    while (OsRead(file, buffer, sizeof buffer, &got) == 0 && got > 0) shown->append(buffer, got);
    OsClose(file);
  }
  ResetCommonState();
  return endedWith;
}

}  // namespace

TEST(ProgramEndTest, EachEndHandsItsCodeToTheHandlerAfterItsWorkAndMessage) {
  ScratchDir dir;
  struct Case {
    void (*end)();
    int code;
    std::string shown;
  };
  const Case cases[] = {
      {EndByProgram, 1, ""},
      {EndByStop, 203, "Runtime error 203 at 0101:0064.\r\n"},
      {EndByBreak, 255, "^C\r\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    EXPECT_EQ(RunEnd(c.end, dir.path + "/out.txt", &shown), c.code);
    EXPECT_EQ(shown, c.shown) << c.code;
    EXPECT_EQ(endWorkRuns, 1) << c.code;
  }
}

TEST(ProgramEndTest, TheBreakCheckHookRunsBeforeTheCheckLooks) {
  ScratchDir dir;
  static int hookRuns;
  hookRuns = 0;
  std::string shown;
  int code = RunEnd(
      [] {
        common.breakCheckHook = [] {
          if (++hookRuns == 3) common.breakPending = 1;
        };
        for (int i = 0; i < 10; ++i) CheckBreak();
      },
      dir.path + "/out.txt", &shown);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(hookRuns, 3);
  EXPECT_EQ(common.breakCheckHook, nullptr);  // the reset forgets it
}

TEST(ProgramEndTest, ResetClosesTheHandlesARunLeftOpen) {
  ScratchDir dir;
  ResetCommonState();
  OsHandle left, closed;
  ASSERT_EQ(OsOpen(dir.path + "/a", OsOpenMode::kCreateTruncate, &left), 0);
  ASSERT_EQ(OsOpen(dir.path + "/b", OsOpenMode::kCreateTruncate, &closed), 0);
  EXPECT_EQ(common.openHandleCount, 2);
  OsClose(closed);
  EXPECT_EQ(common.openHandleCount, 1);
  ResetCommonState();
  EXPECT_EQ(common.openHandleCount, 0);
  // The handle is closed: the file can be opened anew and removed.
  OsHandle again;
  ASSERT_EQ(OsOpen(dir.path + "/a", OsOpenMode::kRead, &again), 0);
  OsClose(again);
}

// A file a run left open holds its buffer: the reset frees it (the sanitizer build's leak
// check sees one that is not), and a file closed before gives its own back.
TEST(ProgramEndTest, ResetFreesTheBuffersOfFilesARunLeftOpen) {
  ScratchDir dir;
  ResetCommonState();
  for (const char* name : {"/a", "/b"}) {
    OsHandle made;
    ASSERT_EQ(OsOpen(dir.path + name, OsOpenMode::kCreateTruncate, &made), 0);
    OsClose(made);
  }
  DosFile left, closed;
  DosOpenRead(dir.path + "/a", &left);
  DosOpenRead(dir.path + "/b", &closed);
  EXPECT_EQ(common.fileBufferCount, 2);
  DosClose(&closed);
  EXPECT_EQ(common.fileBufferCount, 1);
  ResetCommonState();
  EXPECT_EQ(common.fileBufferCount, 0);
}

// The writes of an end after a break never wait: into a full pipe nothing goes and the
// write returns; with a page of room a short line goes whole.
TEST(ProgramEndTest, AnEndAfterABreakWritesOnlyWhatTheOutputTakes) {
  ResetCommonState();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  char page[4096] = {};
  while (write(fds[1], page, sizeof page) > 0) {
  }
  fcntl(fds[1], F_SETFL, 0);  // a write from here on would wait for room
  common.endAtOnce = 1;
  std::string block(1 << 20, 'x');
  EXPECT_NE(WriteForEnd(fds[1], block.data(), block.size()), 0);
  ASSERT_EQ(read(fds[0], page, sizeof page), static_cast<ssize_t>(sizeof page));
  EXPECT_EQ(WriteForEnd(fds[1], "^C\r\n", 4), 0);
  close(fds[0]);
  close(fds[1]);
  ResetCommonState();
}
