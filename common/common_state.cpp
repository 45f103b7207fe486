// The platform layer's process-wide state: one record, zero at start (lists empty, no
// console yet, standard input unread, no file being written), and its reset.
#include "common/common_state.h"

#include <cstdlib>
#include <new>
#include <utility>

// Tracks what the platform layer holds, so that an abandoned run can be cleaned up. Handles and
// file buffers are entered in fixed tables when acquired and struck out when released;
// ResetCommonState releases what remains there, then rebuilds the record.
CommonState common;

void NoteHandleOpened(OsHandle handle) {
  if (common.openHandleCount < CommonState::kMaxOpenHandles)
    common.openHandles[common.openHandleCount++] = handle;
}

void NoteHandleClosed(OsHandle handle) {
  for (int i = common.openHandleCount - 1; i >= 0; --i) {
    if (common.openHandles[i] != handle) continue;
    // The last entry fills the gap, so order is lost: closing 5 in {5, 6, 7} leaves {7, 6}.
    common.openHandles[i] = common.openHandles[--common.openHandleCount];
    return;
  }
}

void BeginWait(void (*on_interrupt)()) {
  if (!on_interrupt) return;
  on_interrupt();
  common.osWaiting = 1;
  // A break arriving after the first call but before the mark would otherwise go unseen during the
  // wait.
  if (!common.breakPending) return;
  common.osWaiting = 0;
  on_interrupt();
}

void EndWait() { common.osWaiting = 0; }

unsigned char* AllocateFileBuffer(size_t n) {
  unsigned char* buffer = static_cast<unsigned char*>(std::malloc(n));
  if (buffer && common.fileBufferCount < CommonState::kMaxFileBuffers)
    common.fileBuffers[common.fileBufferCount++] = buffer;
  return buffer;
}

void FreeFileBuffer(unsigned char* buffer) {
  if (!buffer) return;
  for (int i = common.fileBufferCount - 1; i >= 0; --i) {
    if (common.fileBuffers[i] != buffer) continue;
    common.fileBuffers[i] = common.fileBuffers[--common.fileBufferCount];
    break;
  }
  // Outside the loop, so a buffer that found the table full is freed too.
  std::free(buffer);
}

void ResetCommonState() {
  while (common.openHandleCount > 0) OsClose(common.openHandles[common.openHandleCount - 1]);
  while (common.fileBufferCount > 0) std::free(common.fileBuffers[--common.fileBufferCount]);
  std::free(common.stdinBuffer);
  // Moved out first, as the destructor below would destroy these strings.
  std::vector<std::string> arguments = std::move(common.arguments);
  std::vector<std::string> option_words = std::move(common.optionWords);
  auto option_values = std::move(common.optionValues);
  void (*on_break)() = common.osOnBreak;  // the handlers installed stay as they are
  void (*on_end)() = common.osOnEnd;
  unsigned long main_thread = common.osMainThread;
  int locale_utf8 = common.osLocaleUtf8;
  unsigned counter = common.newFileCounter;  // new files of later runs get new names
  common.~CommonState();
  // The empty parentheses zero the members that have no initializer; heldSlot and osLocaleUtf8
  // start at -1.
  new (&common) CommonState();
  common.arguments = std::move(arguments);
  common.optionWords = std::move(option_words);
  common.optionValues = std::move(option_values);
  common.osOnBreak = on_break;
  common.osOnEnd = on_end;
  common.osMainThread = main_thread;
  common.osLocaleUtf8 = locale_utf8;
  common.newFileCounter = counter;
}
