// The operating system's few calls that several modules of the platform layer share,
// behind plain functions, so that a write loop is written once.
#ifndef COMMON_OS_H_
#define COMMON_OS_H_

#include <cstddef>

// Writes all n bytes to descriptor fd. A write that a signal interrupts is retried, after
// on_interrupt (when given) has had its say. Returns 0, or the errno of the failure
// (ENOSPC for a write that makes no progress). Async-signal-safe without on_interrupt.
int OsWriteAll(int fd, const void* data, size_t n, void (*on_interrupt)() = nullptr);

#endif  // COMMON_OS_H_
