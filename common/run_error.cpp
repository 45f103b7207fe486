// The run-time error stop and the errno to DOS error number table.
// The stop runs the registered flushers once, prints its line and exits with the number.
#include "common/run_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr int kMaxFlushers = 4;
void (*flushers[kMaxFlushers])();
int flusherCount = 0;
bool stopping = false;

void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}

// True when the directory that would hold path exists.
bool ParentExists(const char* path) {
  std::string p(path);
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return true;
  std::string parent = slash == 0 ? "/" : p.substr(0, slash);
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RunFlushers() {
  if (stopping) return;
  stopping = true;  // a flusher that fails stops again, without flushing twice
  for (int i = 0; i < flusherCount; ++i) flushers[i]();
}

}  // namespace

void RunErrorAtStop(void (*flush)()) {
  if (flusherCount < kMaxFlushers) flushers[flusherCount++] = flush;
}

void EndProgram(int code) {
  RunFlushers();
  _exit(code);
}

void RunErrorStop(int code, ErrorSite site) {
  RunFlushers();
  char line[64];
  int n = std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", code,
                        static_cast<unsigned>(site.segment), static_cast<unsigned>(site.offset));
  WriteAll(1, line, static_cast<size_t>(n));
  _exit(code);
}

int DosErrorFromErrno(int err, const char* path) {
  switch (err) {
    case ENOENT:
      return path && !ParentExists(path) ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskWriteError;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kGeneralFailure;
  }
}
