// Files the DOS way on POSIX: names with "\" and case-insensitive fallback, buffered
// handles, products replaced whole by a rename, and every failure a DOS error number.
#include "common/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/common_state.h"
#include "common/os.h"
#include "common/program_end.h"

namespace {

constexpr uint16_t kModule = 0x0001;
constexpr size_t kBufferSize = 1 << 16;
// Attempts at a new file's name before giving up (another file of that name exists).
constexpr int kNewFileAttempts = 100;

std::string_view UpToNul(std::string_view name) {
  size_t nul = name.find('\0');
  return nul == std::string_view::npos ? name : name.substr(0, nul);
}

[[noreturn]] void Stop(int err, const std::string& path, uint16_t line) {
  RunErrorStop(DosErrorFromErrno(err, path.empty() ? nullptr : path.c_str()),
               ErrorSite{kModule, line});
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

// Descriptors 0, 1 and 2 belong to the console: a file never takes one, so console text
// and the stop line never land in it when a standard descriptor was closed.
int AboveStandard(int fd) {
  if (fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int err = errno;
  close(fd);
  errno = err;
  return moved;
}

// open() that a break interrupts (a FIFO without its other end blocks here); -1 with errno.
int OpenFile(const std::string& path, int flags, mode_t mode = 0) {
  for (;;) {
    int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) return AboveStandard(fd);
    if (errno != EINTR) return -1;
    CheckBreak();
  }
}

void AllocateBuffer(DosFile* file) {
  file->buffer = static_cast<unsigned char*>(std::malloc(kBufferSize));
  if (!file->buffer) RunErrorStop(kOutOfMemory, RUN_ERROR_SITE(kModule));
}

void NoteRead(const std::string& path) {
  if (common.filesReadSet.insert(path).second) common.filesRead.push_back(path);
}

void FlushWrites(DosFile* file) {
  size_t pending = file->end;
  file->end = 0;
  int err = OsWriteAll(file->fd, file->buffer, pending, CheckBreak);
  if (err) Stop(err, std::string(), __LINE__);
}

// Before any end: new files of products not yet renamed are removed (the old products stay
// as they were), and files written in place get what they hold. Async-signal-safe.
void EndWorkOfFiles(bool) {
  for (int i = 0; i < CommonState::kMaxWriters; ++i) {
    UnfinishedProduct* product = &common.products[i];
    if (product->active) {
      product->active = 0;
      unlink(product->newFile);
    }
    DosFile* file = common.writers[i];
    if (!file || file->replacing || !file->buffer || file->end == 0) continue;
    size_t pending = file->end;
    file->end = 0;
    OsWriteAll(file->fd, file->buffer, pending);  // a failure here has nobody to tell
  }
}

int TakeWriterSlot(DosFile* file) {
  if (!common.filesEndWorkRegistered) {
    common.filesEndWorkRegistered = true;
    AtProgramEnd(EndWorkOfFiles);
  }
  for (int i = 0; i < CommonState::kMaxWriters; ++i) {
    if (!common.writers[i] && !common.products[i].active) {
      common.writers[i] = file;
      return i;
    }
  }
  RunErrorStop(kTooManyOpenFiles, RUN_ERROR_SITE(kModule));
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the product's new file in its directory under a name no other run picks (the
// process id and a counter, created exclusively); -1 with errno when the directory refuses.
// The name is registered before the file exists, so no end can miss it.
int CreateNewFile(const std::string& directory, UnfinishedProduct* product) {
  for (int attempt = 0; attempt < kNewFileAttempts; ++attempt) {
    int n = std::snprintf(product->newFile, UnfinishedProduct::kMaxPath, "%s/.quenor-%ld-%u.new",
                          directory.c_str(), static_cast<long>(getpid()), common.newFileCounter++);
    if (n < 0 || static_cast<size_t>(n) >= UnfinishedProduct::kMaxPath) {
      errno = ENOENT;  // no such directory could exist
      return -1;
    }
    product->active = 1;
    int fd = OpenFile(product->newFile, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) return fd;
    int err = errno;
    product->active = 0;
    errno = err;
    if (err != EEXIST) return -1;
  }
  return -1;
}

int OpenInPlace(const std::string& path) {
  int fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) Stop(errno, path, __LINE__);
  return fd;
}

// Where a product's bytes go: a new file beside it when the name is free, a regular file or
// a link to one (or to nothing); in place otherwise (see DosCreate).
void OpenProduct(DosFile* file) {
  const std::string& path = file->path;
  struct stat target;
  bool exists = EntryExists(path);
  bool leads_to_file = exists && stat(path.c_str(), &target) == 0;
  if (leads_to_file && !S_ISREG(target.st_mode)) {  // a device, a FIFO; a directory fails
    file->fd = OpenInPlace(path);
    return;
  }
  if (leads_to_file) {  // an existing product that cannot be written fails as it would on DOS
    int probe = OpenFile(path, O_WRONLY);
    if (probe < 0) Stop(errno, path, __LINE__);
    close(probe);
  }
  UnfinishedProduct* product = &common.products[file->slot];
  int fd = CreateNewFile(DirectoryOf(path), product);
  if (fd < 0) {
    int err = errno;
    if (!leads_to_file) Stop(err, path, __LINE__);
    file->fd = OpenInPlace(path);  // the directory refuses new files: the old way
    return;
  }
  if (leads_to_file) fchmod(fd, target.st_mode & 0777);  // else 0666 less the umask
  file->fd = fd;
  file->replacing = true;
}

// A directory that lets a product be written but not replaced (a sticky one): the new
// file's bytes are copied over the product in place. Returns 0 or the errno of the failure.
// REQUIRES: chunk has kBufferSize bytes.
int CopyOverInPlace(const char* new_file, const std::string& path, unsigned char* chunk) {
  int from = OpenFile(new_file, O_RDONLY);
  if (from < 0) return errno;
  int to = OpenFile(path, O_WRONLY | O_TRUNC);
  if (to < 0) {
    int err = errno;
    close(from);
    return err;
  }
  int err = 0;
  for (;;) {
    ssize_t r = read(from, chunk, kBufferSize);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) err = errno;
      break;
    }
    err = OsWriteAll(to, chunk, static_cast<size_t>(r), CheckBreak);
    if (err) break;
  }
  close(from);
  if (close(to) != 0 && !err && errno != EINTR) err = errno;
  if (!err) unlink(new_file);
  return err;
}

// The product is complete: it replaces its name (unless a break came first).
void FinishProduct(DosFile* file) {
  UnfinishedProduct* product = &common.products[file->slot];
  CheckBreak();
  if (rename(product->newFile, file->path.c_str()) != 0) {
    int err = errno;
    if (err == EPERM || err == EACCES) err = CopyOverInPlace(product->newFile, file->path, file->buffer);
    if (err) Stop(err, file->path, __LINE__);
  }
  product->active = 0;
}

}  // namespace

std::string DosPath(std::string_view name) {
  name = UpToNul(name);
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

namespace {

int OpenForReading(const std::string& path, DosFile* file) {
  int fd = OpenFile(path, O_RDONLY);
  if (fd < 0) return DosErrorFromErrno(errno, path.c_str());
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return kAccessDenied;
  }
  file->fd = fd;
  file->path = path;
  NoteRead(path);
  AllocateBuffer(file);
  return 0;
}

// Standard input keeps one buffer for the run; each reading starts where the last ended.
void OpenStandardInput(DosFile* file) {
  if (!common.stdinBuffer) {
    common.stdinBuffer = static_cast<unsigned char*>(std::malloc(kBufferSize));
    if (!common.stdinBuffer) RunErrorStop(kOutOfMemory, RUN_ERROR_SITE(kModule));
  }
  file->fd = 0;
  file->standard = true;
  file->buffer = common.stdinBuffer;
  file->begin = common.stdinBegin;
  file->end = common.stdinEnd;
  file->at_eof = common.stdinAtEof;
}

}  // namespace

int DosTryOpenRead(std::string_view name, DosFile* file) {
  name = UpToNul(name);
  *file = DosFile();
  if (name.empty()) {
    OpenStandardInput(file);
    return 0;
  }
  if (name.size() > kDosNameMax) return kPathNotFound;
  return OpenForReading(DosPath(name), file);
}

void DosOpenRead(std::string_view name, DosFile* file) {
  int err = DosTryOpenRead(name, file);
  if (err) RunErrorStop(err, RUN_ERROR_SITE(kModule));
}

void DosOpenFound(std::string_view path, DosFile* file) {
  *file = DosFile();
  int err = OpenForReading(DosPath(path), file);
  if (err) RunErrorStop(err, RUN_ERROR_SITE(kModule));
}

bool DosCanOpenRead(std::string_view name) {
  DosFile file;
  if (DosTryOpenRead(name, &file) != 0) return false;
  DosClose(&file);
  return true;
}

void DosCreate(std::string_view name, DosFile* file) {
  name = UpToNul(name);
  *file = DosFile();
  file->writing = true;
  if (name.size() > kDosNameMax) RunErrorStop(kPathNotFound, RUN_ERROR_SITE(kModule));
  file->slot = TakeWriterSlot(file);
  if (name.empty()) {
    file->fd = 1;
    file->standard = true;
  } else {
    file->path = DosPath(name);
    OpenProduct(file);
  }
  AllocateBuffer(file);
}

bool DosFill(DosFile* file) {
  if (file->begin < file->end) return true;
  if (file->at_eof) return false;
  for (;;) {
    CheckBreak();  // a break that came before a blocking read is not missed
    ssize_t r = read(file->fd, file->buffer, kBufferSize);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) Stop(errno, std::string(), __LINE__);
    file->begin = 0;
    file->end = static_cast<size_t>(r);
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
  if (!file->writing && file->standard) {  // the stream goes on for the next reading
    common.stdinBegin = file->begin;
    common.stdinEnd = file->end;
    common.stdinAtEof = file->at_eof;
    file->buffer = nullptr;
    file->fd = -1;
    return;
  }
  if (file->writing) FlushWrites(file);
  int fd = file->fd;
  file->fd = -1;
  if (!file->standard && close(fd) != 0 && errno != EINTR) Stop(errno, std::string(), __LINE__);
  if (file->replacing) FinishProduct(file);
  if (file->writing) common.writers[file->slot] = nullptr;
  std::free(file->buffer);
  file->buffer = nullptr;
}

const std::vector<std::string>& DosFilesRead() { return common.filesRead; }

namespace {

// True when the directory that would hold path exists.
bool ParentExists(const char* path) {
  std::string p(path);
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return true;
  std::string parent = slash == 0 ? "/" : p.substr(0, slash);
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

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
