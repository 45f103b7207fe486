// The shared operating-system calls on POSIX.
// Only async-signal-safe calls are made, so an end inside a signal handler may use them.
#include "common/os.h"

#include <unistd.h>

#include <cerrno>

int OsWriteAll(int fd, const void* data, size_t n, void (*on_interrupt)()) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, bytes, n);
    if (w < 0 && errno == EINTR) {
      if (on_interrupt) on_interrupt();
      continue;
    }
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}
