// Files the DOS way on POSIX: names with "\" and case-insensitive fallback, buffered
// handles, and every failure turned into the run-time error stop with its DOS number.
#include "common/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "common/console.h"
#include "common/run_error.h"

namespace {

constexpr uint16_t kModule = 0x0001;
constexpr size_t kBufferSize = 1 << 16;
constexpr int kMaxWriters = 16;

// Files open for writing, so that a stop or a break can write out what they hold.
DosFile* volatile writers[kMaxWriters];
// Files opened for reading, for a dependency file: in first-opened order, and as a set.
std::vector<std::string> filesRead;
std::unordered_set<std::string> filesReadSet;

void RegisterWriter(DosFile* file) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    RunErrorAtStop(DosWriteOutPending);
  }
  for (int i = 0; i < kMaxWriters; ++i) {
    if (!writers[i]) {
      writers[i] = file;
      return;
    }
  }
}

void UnregisterWriter(DosFile* file) {
  for (int i = 0; i < kMaxWriters; ++i)
    if (writers[i] == file) writers[i] = nullptr;
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameIgnoringCase(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  if (n != a.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The one entry of directory dir that matches part without regard to case, or part itself.
std::string MatchEntry(const std::string& dir, std::string_view part) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string(part);
  std::string found;
  int matches = 0;
  while (dirent* e = readdir(d)) {
    if (SameIgnoringCase(part, e->d_name)) {
      if (++matches == 1) found = e->d_name;
    }
  }
  closedir(d);
  return matches == 1 ? found : std::string(part);
}

void AllocateBuffer(DosFile* file) {
  file->buffer = static_cast<unsigned char*>(std::malloc(kBufferSize));
  if (!file->buffer) RunErrorStop(kOutOfMemory, RUN_ERROR_SITE(kModule));
  file->begin = 0;
  file->end = 0;
  file->at_eof = false;
}

// Writes all n bytes to fd; returns 0, or the errno of the failure (ENOSPC for no progress).
int WriteAll(int fd, const unsigned char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) {
      CheckBreak();
      continue;
    }
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

void FlushWrites(DosFile* file) {
  size_t pending = file->end;
  file->end = 0;
  int err = WriteAll(file->fd, file->buffer, pending);
  if (err) RunErrorStop(DosErrorFromErrno(err, nullptr), RUN_ERROR_SITE(kModule));
}

}  // namespace

std::string DosPath(std::string_view name) {
  size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  std::string path;
  size_t i = 0;
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
    path = "/";
    i = 1;
  }
  while (i <= name.size()) {
    size_t j = i;
    while (j < name.size() && name[j] != '/' && name[j] != '\\') ++j;
    std::string_view part = name.substr(i, j - i);
    std::string dir = path;
    if (part.empty() || part == "." || part == ".." || EntryExists(dir + std::string(part)))
      path += part;
    else
      path += MatchEntry(dir, part);
    if (j < name.size()) path += '/';
    i = j + 1;
  }
  return path;
}

int DosTryOpenRead(std::string_view name, DosFile* file) {
  size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  *file = DosFile();
  if (name.empty()) {
    file->fd = 0;
    file->standard = true;
  } else {
    std::string path = DosPath(name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno, path.c_str());
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      return kAccessDenied;
    }
    file->fd = fd;
    if (filesReadSet.insert(path).second) filesRead.push_back(path);
  }
  AllocateBuffer(file);
  return 0;
}

void DosOpenRead(std::string_view name, DosFile* file) {
  int err = DosTryOpenRead(name, file);
  if (err) RunErrorStop(err, RUN_ERROR_SITE(kModule));
}

void DosCreate(std::string_view name, DosFile* file) {
  size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  *file = DosFile();
  file->writing = true;
  if (name.empty()) {
    file->fd = 1;
    file->standard = true;
  } else {
    std::string path = DosPath(name);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) RunErrorStop(DosErrorFromErrno(errno, path.c_str()), RUN_ERROR_SITE(kModule));
    file->fd = fd;
  }
  AllocateBuffer(file);
  RegisterWriter(file);
}

bool DosFill(DosFile* file) {
  if (file->begin < file->end) return true;
  if (file->at_eof) return false;
  for (;;) {
    CheckBreak();  // a break that came before a blocking read is not missed
    ssize_t r = read(file->fd, file->buffer, kBufferSize);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) RunErrorStop(DosErrorFromErrno(errno, nullptr), RUN_ERROR_SITE(kModule));
    file->begin = 0;
    file->end = static_cast<size_t>(r);
    file->ctrl_z = DosFile::kNotScanned;
    if (r == 0) file->at_eof = true;
    return r > 0;
  }
}

size_t DosRead(DosFile* file, void* buffer, size_t n) {
  unsigned char* out = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < n && DosFill(file)) {
    size_t take = file->end - file->begin;
    if (take > n - got) take = n - got;
    std::memcpy(out + got, file->buffer + file->begin, take);
    file->begin += take;
    got += take;
  }
  return got;
}

void DosWrite(DosFile* file, const void* data, size_t n) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  while (n > 0) {
    if (file->end == kBufferSize) FlushWrites(file);
    size_t take = kBufferSize - file->end;
    if (take > n) take = n;
    std::memcpy(file->buffer + file->end, in, take);
    file->end += take;
    in += take;
    n -= take;
  }
}

void DosClose(DosFile* file) {
  if (file->fd < 0) return;
  if (file->writing) {
    FlushWrites(file);
    UnregisterWriter(file);
  }
  std::free(file->buffer);
  file->buffer = nullptr;
  int fd = file->fd;
  file->fd = -1;
  if (!file->standard && close(fd) != 0 && errno != EINTR)
    RunErrorStop(DosErrorFromErrno(errno, nullptr), RUN_ERROR_SITE(kModule));
}

bool DosCanOpenRead(std::string_view name) {
  DosFile file;
  if (DosTryOpenRead(name, &file) != 0) return false;
  DosClose(&file);
  return true;
}

const std::vector<std::string>& DosFilesRead() { return filesRead; }

void DosWriteOutPending() {
  for (int i = 0; i < kMaxWriters; ++i) {
    DosFile* file = writers[i];
    if (!file || !file->buffer || file->end == 0) continue;
    size_t pending = file->end;
    file->end = 0;
    const unsigned char* data = file->buffer;
    while (pending > 0) {
      ssize_t w = write(file->fd, data, pending);
      if (w <= 0) break;
      data += w;
      pending -= static_cast<size_t>(w);
    }
  }
}
