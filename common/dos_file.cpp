// Files the DOS way over the system's files: names with "\" and case-insensitive fallback,
// buffered handles, products replaced whole by a rename, and every failure a DOS number.
#include "common/dos_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/common_state.h"
#include "common/listing_cache.h"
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

// path tells error 2 from 3 (empty: it need not); verb and shown say what failed.
[[noreturn]] void Stop(OsError err, const std::string& path, uint16_t line, std::string_view verb,
                       std::string_view shown) {
  RunErrorStop(DosErrorFromErrno(err, path.empty() ? nullptr : path.c_str()),
               ErrorSite{kModule, line}, verb, shown);
}

// The one entry of directory dir that matches part without regard to case, or part itself.
std::string MatchEntry(const std::string& dir, std::string_view part) {
  const std::string* found = CaseBlindMatch(&common.listings, dir, part);
  return found ? *found : std::string(part);
}

// An open that a break interrupts (a FIFO without its other end blocks here).
OsError OpenFile(const std::string& path, OsOpenMode mode, OsHandle* handle) {
  return OsOpen(path, mode, handle, CheckBreak);
}

void AllocateBuffer(DosFile* file) {
  file->buffer = AllocateFileBuffer(kBufferSize);
  if (!file->buffer) RunErrorStop(kOutOfMemory, RUN_ERROR_SITE(kModule));
}

void NoteRead(const std::string& path) {
  if (common.filesReadSet.insert(path).second) common.filesRead.push_back(path);
}

void FlushWrites(DosFile* file, const unsigned char* bytes = nullptr, size_t n = 0) {
  size_t pending = bytes ? n : file->end;  // given bytes go out unbuffered (REQUIRES: none held)
  file->end = 0;
  OsError err = OsWriteAll(file->handle, bytes ? bytes : file->buffer, pending, CheckBreak);
  if (err) Stop(err, std::string(), __LINE__, file->standard ? "write standard output" : "write",
                file->path);
}

// Before any end: new files of products not yet renamed are removed (the old products stay
// as they were), and files written in place get what they hold. Async-signal-safe.
void EndWorkOfFiles(bool) {
  for (int i = 0; i < CommonState::kMaxWriters; ++i) {
    UnfinishedProduct* product = &common.products[i];
    if (product->active) {
      product->active = 0;
      OsRemove(product->newFile);
    }
    DosFile* file = common.writers[i];
    if (!file || file->replacing || !file->buffer || file->end == 0) continue;
    size_t pending = file->end;
    file->end = 0;
    WriteForEnd(file->handle, file->buffer, pending);  // a failure here has nobody to tell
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

// A product's new file is kNewFileHead, the process id, "-", a counter and kNewFileTail.
constexpr std::string_view kNewFileHead = ".quenor-", kNewFileTail = ".new";

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}


// Makes the product's new file in its directory under a name no other run picks (the
// process id and a counter, created exclusively; once a name is found taken, as when
// someone planted files under the names to come, the counter goes on from a number nobody
// can foresee); the system's error when the directory refuses. The name is registered
// before the file exists, so no end can miss it.
OsError CreateNewFile(const std::string& directory, UnfinishedProduct* product, OsHandle* handle) {
  OsError err = OsErrorNotFound();
  ForgetListings(&common.listings);
  for (int attempt = 0; attempt < kNewFileAttempts; ++attempt) {
    int n = std::snprintf(product->newFile, UnfinishedProduct::kMaxPath, "%s%.*s%lu-%u%.*s",
                          directory.c_str(), static_cast<int>(kNewFileHead.size()),
                          kNewFileHead.data(), OsProcessId(), common.newFileCounter++,
                          static_cast<int>(kNewFileTail.size()), kNewFileTail.data());
    if (n < 0 || static_cast<size_t>(n) >= UnfinishedProduct::kMaxPath)
      return OsErrorNotFound();  // no such directory could exist
    product->active = 1;
    err = OpenFile(product->newFile, OsOpenMode::kCreateNew, handle);
    if (!err) return 0;
    product->active = 0;
    if (!OsIsNameTaken(err)) return err;
    common.newFileCounter = OsRandomNumber() >> 1;
  }
  return err;
}

// Opens an existing product to be written where it is (see kWriteInPlace): never through
// a link to a regular file.
OsHandle OpenInPlace(const std::string& path) {
  OsHandle handle;
  OsError err = OpenFile(path, OsOpenMode::kWriteInPlace, &handle);
  if (err) Stop(err, path, __LINE__, "create", path);
  return handle;
}

// Where a product's bytes go: a new file beside it when the name is free, a regular file or
// a link to one (or to nothing); in place otherwise (see DosCreate). What is there must be
// known: a product whose kind cannot be learned is an error, never replaced.
void OpenProduct(DosFile* file) {
  const std::string& path = file->path;
  OsEntry entry;
  OsError err = OsLookUp(path, &entry);
  if (err) Stop(err, path, __LINE__, "create", path);
  bool leads_to_file = entry.kind != OsKind::kNone;
  if (leads_to_file && entry.kind != OsKind::kRegular) {  // a device, a FIFO; a directory fails
    file->handle = OpenInPlace(path);
    return;
  }
  if (leads_to_file) {  // an existing product that cannot be written fails as it would on DOS
    OsHandle probe;
    err = OpenFile(path, OsOpenMode::kWrite, &probe);
    if (err) Stop(err, path, __LINE__, "create", path);
    OsClose(probe);
  }
  UnfinishedProduct* product = &common.products[file->slot];
  OsHandle handle;
  err = CreateNewFile(std::string(DosDirectoryPart(path)), product, &handle);
  if (err) {
    // Only a directory that refuses new files gets the old way; any other failure (no
    // free inode, a quota) stops here with the old product as it was.
    if (!leads_to_file || !OsIsRefusal(err)) Stop(err, path, __LINE__, "create", path);
    file->handle = OpenInPlace(path);
    return;
  }
  if (leads_to_file) OsSetPermissions(handle, entry.permissions);  // else 0666 less the umask
  file->handle = handle;
  file->replacing = true;
}

// A directory that lets a product be written but not replaced (a sticky one): the new
// file's bytes are copied over the product in place, never through a link. The new file's
// name goes first (it is read through its handle), so a removal that fails leaves the old
// product and no new file is left after a copy. Returns 0 or the system's error.
// REQUIRES: chunk has kBufferSize bytes.
OsError CopyOverInPlace(const char* new_file, const std::string& path, unsigned char* chunk) {
  OsHandle from, to;
  OsError err = OpenFile(new_file, OsOpenMode::kRead, &from);
  if (err) return err;
  err = OsRemove(new_file);
  if (err) {
    OsClose(from);
    return err;
  }
  err = OpenFile(path, OsOpenMode::kWriteInPlace, &to);
  if (err) {
    OsClose(from);
    return err;
  }
  for (;;) {
    size_t got = 0;
    err = OsRead(from, chunk, kBufferSize, &got);
    if (err || got == 0) break;
    err = OsWriteAll(to, chunk, got, CheckBreak);
    if (err) break;
  }
  OsClose(from);
  OsError closed = OsClose(to);
  if (!err) err = closed;
  return err;
}

// The product in slot, complete, replaces its name path (unless a break came first).
// REQUIRES: chunk has kBufferSize bytes.
void FinishProduct(int slot, const std::string& path, unsigned char* chunk) {
  UnfinishedProduct* product = &common.products[slot];
  CheckBreak();
  ForgetListings(&common.listings);
  OsError err = OsReplace(product->newFile, path);
  if (err && OsIsRefusal(err)) err = CopyOverInPlace(product->newFile, path, chunk);
  if (err) Stop(err, path, __LINE__, "replace", path);
  product->active = 0;
}

}  // namespace

unsigned char DosFoldCase(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

bool DosSameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (DosFoldCase(a[i]) != DosFoldCase(b[i])) return false;
  return true;
}

std::string_view DosDirectoryPart(std::string_view name) {
  size_t cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string_view() : name.substr(0, cut + 1);
}

std::string DosNameInFolder(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path.append(name);
}

bool DosNameIsAbsolute(std::string_view name) {
  return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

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
    if (part.empty() || part == "." || part == ".." || OsEntryExists(dir + std::string(part)))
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
  OsHandle handle;
  OsError err = OpenFile(path, OsOpenMode::kRead, &handle);  // a directory is refused
  if (err) return DosErrorFromErrno(err, path.c_str());
  file->handle = handle;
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
  file->handle = OsStandardInput();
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
  if (err) RunErrorStop(err, RUN_ERROR_SITE(kModule), "open", UpToNul(name));
}

void DosOpenFound(std::string_view directory, std::string_view name, DosFile* file) {
  *file = DosFile();
  std::string path = DosPath(directory);  // ends with "/" as directory ends with a separator
  path.append(name);
  int err = OpenForReading(path, file);
  if (err) RunErrorStop(err, RUN_ERROR_SITE(kModule), "open", path);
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
  if (name.size() > kDosNameMax) RunErrorStop(kPathNotFound, RUN_ERROR_SITE(kModule), "create", name);
  file->slot = TakeWriterSlot(file);
  if (name.empty()) {
    file->handle = OsStandardOutput();
    file->standard = true;
  } else {
    file->path = DosPath(name);
    OpenProduct(file);
    if (!common.heldName.empty() && name == common.heldName) {
      common.heldName.clear();
      file->held = file->replacing;
    }
  }
  AllocateBuffer(file);
}

void DosHoldProduct(std::string_view name) { common.heldName = UpToNul(name); }

void DosReplaceHeld() {
  if (common.heldSlot < 0) return;
  unsigned char* chunk = AllocateFileBuffer(kBufferSize);
  if (!chunk) RunErrorStop(kOutOfMemory, RUN_ERROR_SITE(kModule));
  FinishProduct(common.heldSlot, common.heldPath, chunk);
  FreeFileBuffer(chunk);
  common.heldSlot = -1;
}

bool DosRefill(DosFile* file) {
  if (file->at_eof) return false;
  CheckBreak();  // a break that came before a blocking read is not missed
  size_t got = 0;
  OsError err = OsRead(file->handle, file->buffer, kBufferSize, &got, CheckBreak);
  if (err) Stop(err, std::string(), __LINE__, file->standard ? "read standard input" : "read",
                file->path);
  file->begin = 0;
  file->end = got;
  if (got == 0) file->at_eof = true;
  return got > 0;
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
    if (file->end == 0 && n >= kBufferSize) return FlushWrites(file, in, n);  // no copy
    size_t take = kBufferSize - file->end < n ? kBufferSize - file->end : n;
    std::memcpy(file->buffer + file->end, in, take);
    file->end += take;
    in += take;
    n -= take;
  }
}

void DosClose(DosFile* file) {
  if (file->handle == kOsNoHandle) return;
  if (!file->writing && file->standard) {  // the stream goes on for the next reading
    common.stdinBegin = file->begin;
    common.stdinEnd = file->end;
    common.stdinAtEof = file->at_eof;
    file->buffer = nullptr;
    file->handle = kOsNoHandle;
    return;
  }
  if (file->writing) FlushWrites(file);
  OsHandle handle = file->handle;
  file->handle = kOsNoHandle;
  if (!file->standard) {
    OsError err = OsClose(handle);
    if (err) Stop(err, std::string(), __LINE__, "close", file->path);
  }
  if (file->replacing && file->held) {
    common.heldSlot = file->slot;
    common.heldPath = file->path;
  } else if (file->replacing) {
    FinishProduct(file->slot, file->path, file->buffer);
  }
  if (file->writing) common.writers[file->slot] = nullptr;
  FreeFileBuffer(file->buffer);
  file->buffer = nullptr;
}

const std::vector<std::string>& DosFilesRead() { return common.filesRead; }

namespace {

// True when the directory that would hold path exists.
bool ParentExists(const char* path) {
  std::string p(path);
  return p.find('/') == std::string::npos || OsKindOf(std::string(DosDirectoryPart(p))) == OsKind::kDirectory;
}

}  // namespace

int DosErrorFromErrno(OsError err, const char* path) {
  int dos = OsDosError(err);
  if (dos == kFileNotFound && path && !ParentExists(path)) return kPathNotFound;
  return dos;
}

bool DosIsNewProductFile(std::string_view name) {
  const std::string_view head = kNewFileHead, tail = kNewFileTail;
  if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(name.size() - tail.size()) != tail)
    return false;
  std::string_view middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  size_t dash = middle.find('-');
  return dash != std::string_view::npos && AllDigits(middle.substr(0, dash)) &&
         AllDigits(middle.substr(dash + 1));
}
