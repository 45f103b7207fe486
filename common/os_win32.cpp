// The operating system on Windows: HANDLEs, GetLastError, wide names, console windows and
// the console control handler. Nothing of the C run time's files is used: all is binary.
#define _CRT_RAND_S  // rand_s, the system's random source
#include "common/os.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "common/common_state.h"
#include "common/wide_text.h"

namespace {

// A name for the wide calls: UTF-8 (or CP866) to UTF-16, "/" as "\". A path too long for
// the calls' usual limit (MAX_PATH, less room for a file in a directory) is made absolute
// and given the "\\?\" form, so it reaches as far as on Linux.
std::wstring Wide(std::string_view name) {
  std::u16string units = WideFromName(name);
  std::wstring wide(units.begin(), units.end());
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return wide;
  full.resize(n);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

std::string Narrow(const wchar_t* wide, size_t n) {
  std::u16string units(wide, wide + n);
  return NameFromWide(units);
}

// A missing standard handle becomes 0, which every call refuses, so that a write to it
// fails as a write to a closed descriptor does (never kOsNoHandle, which means "closed").
OsHandle Standard(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<OsHandle>(h);
}

HANDLE H(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kChunk = 1u << 30;  // the most one ReadFile or WriteFile is asked for

// The rest of an in-place open (kWriteInPlace) once the name itself was opened, h (or
// INVALID_HANDLE_VALUE and the last error): a file is emptied; a link (a reparse point) is
// followed only to a device. Returns the handle, or INVALID_HANDLE_VALUE and the error set.
HANDLE FinishInPlace(const std::wstring& wide, HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return h;
  BY_HANDLE_FILE_INFORMATION info;
  bool disk = GetFileType(h) == FILE_TYPE_DISK;
  if (disk && GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(h);
    h = CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return h;
    CloseHandle(h);  // a link to a file is not followed
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (disk && !SetEndOfFile(h)) {
    DWORD err = GetLastError();
    CloseHandle(h);
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      common.osOnBreak();
      // A blocked read of the main thread returns and notices the break (brismond).
      if (HANDLE thread = OpenThread(THREAD_TERMINATE, FALSE, common.osMainThread)) {
        CancelSynchronousIo(thread);
        CloseHandle(thread);
      }
      return TRUE;
    default:  // the window closes, the user logs off, the system shuts down
      common.osOnEnd();
      return FALSE;  // the system's own end follows
  }
}

}  // namespace

OsHandle OsStandardInput() { return Standard(STD_INPUT_HANDLE); }
OsHandle OsStandardOutput() { return Standard(STD_OUTPUT_HANDLE); }
OsHandle OsStandardError() { return Standard(STD_ERROR_HANDLE); }

OsKind OsKindOf(const std::string& path) {
  std::wstring wide = Wide(path);
  // Opened without access to learn what it leads to: links followed, devices told apart.
  HANDLE h = CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_SHARING_VIOLATION) return OsKind::kNone;
    DWORD attributes = GetFileAttributesW(wide.c_str());  // held open by another program
    if (attributes == INVALID_FILE_ATTRIBUTES) return OsKind::kNone;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? OsKind::kDirectory : OsKind::kRegular;
  }
  OsKind kind = OsKind::kOther;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info))
    kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? OsKind::kDirectory
                                                              : OsKind::kRegular;
  CloseHandle(h);
  return kind;
}

OsError OsLookUp(const std::string& path, OsEntry* entry) {
  *entry = OsEntry();
  entry->kind = OsKindOf(path);  // first: a device (NUL, CON) has no attributes to ask for
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (entry->kind != OsKind::kNone) {
      entry->exists = true;
      return 0;
    }
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? 0 : static_cast<OsError>(err);
  }
  entry->exists = true;
  entry->link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return 0;
}

bool OsEntryExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool OsSameName(const std::string& a, const std::string& b) {
  std::wstring x = Wide(a), y = Wide(b);
  return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(),
                              static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

bool OsListDirectory(const std::string& dir, std::vector<std::string>* names, OsError* err) {
  if (err) *err = 0;
  std::wstring pattern = Wide(dir);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry;
  // FindExInfoBasic: the long names only, never the 8.3 short ones.
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD failure = GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND) return true;  // nothing in it
    if (err) *err = static_cast<OsError>(failure);
    return false;
  }
  do {
    const wchar_t* name = entry.cFileName;
    if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
    names->push_back(Narrow(name, std::wcslen(name)));
  } while (FindNextFileW(find, &entry));
  DWORD failure = GetLastError();
  FindClose(find);
  if (failure == ERROR_NO_MORE_FILES) return true;
  if (err) *err = static_cast<OsError>(failure);
  return false;
}

OsError OsOpen(const std::string& path, OsOpenMode mode, OsHandle* handle,
               void (*on_interrupt)()) {
  DWORD access = GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case OsOpenMode::kRead:
      access = GENERIC_READ;  // a directory is refused: access denied
      break;
    case OsOpenMode::kWrite:
      break;
    case OsOpenMode::kCreateTruncate:
      disposition = OPEN_ALWAYS;  // emptied below; CREATE_ALWAYS refuses hidden files
      break;
    case OsOpenMode::kCreateNew:
      disposition = CREATE_NEW;
      break;
    case OsOpenMode::kWriteInPlace:
      break;
  }
  std::wstring wide = Wide(path);
  HANDLE h;
  for (;;) {
    BeginWait(on_interrupt);
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (mode == OsOpenMode::kWriteInPlace) flags |= FILE_FLAG_OPEN_REPARSE_POINT;  // not followed
    h = CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    if (mode == OsOpenMode::kWriteInPlace) h = FinishInPlace(wide, h);
    DWORD err = GetLastError();
    EndWait();
    if (h != INVALID_HANDLE_VALUE) break;
    if (err != ERROR_OPERATION_ABORTED) return static_cast<OsError>(err);
    if (on_interrupt) on_interrupt();  // a break cut a blocked open short
  }
  if (mode == OsOpenMode::kCreateTruncate && GetFileType(h) == FILE_TYPE_DISK &&
      !SetEndOfFile(h)) {
    OsError err = static_cast<OsError>(GetLastError());
    CloseHandle(h);
    return err;
  }
  *handle = reinterpret_cast<OsHandle>(h);
  NoteHandleOpened(*handle);
  return 0;
}

OsError OsRead(OsHandle handle, void* buffer, size_t n, size_t* got, void (*on_interrupt)()) {
  for (;;) {
    DWORD r = 0;
    DWORD ask = n < kChunk ? static_cast<DWORD>(n) : kChunk;
    BeginWait(on_interrupt);
    BOOL read = ReadFile(H(handle), buffer, ask, &r, nullptr);
    DWORD err = GetLastError();
    EndWait();
    if (read) {
      *got = r;
      return 0;
    }
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) {  // the writer has gone
      *got = 0;
      return 0;
    }
    if (err != ERROR_OPERATION_ABORTED) return static_cast<OsError>(err);
    if (on_interrupt) on_interrupt();  // a break cut the read short
  }
}

OsError OsWriteAll(OsHandle handle, const void* data, size_t n, void (*on_interrupt)()) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    DWORD w = 0;
    DWORD ask = n < kChunk ? static_cast<DWORD>(n) : kChunk;
    BeginWait(on_interrupt);
    BOOL written = WriteFile(H(handle), bytes, ask, &w, nullptr);
    DWORD err = GetLastError();
    EndWait();
    if (!written) {
      if (err == ERROR_OPERATION_ABORTED) {
        if (on_interrupt) on_interrupt();
        continue;
      }
      return static_cast<OsError>(err);
    }
    if (w == 0) return ERROR_DISK_FULL;
    bytes += w;
    n -= w;
  }
  return 0;
}

// A pipe may wait for its reader however little is written, and nothing tells how much it
// takes: it gets nothing. Files, devices and console windows take their bytes at once.
OsError OsWriteNoWait(OsHandle handle, const void* data, size_t n) {
  if (GetFileType(H(handle)) == FILE_TYPE_PIPE) return ERROR_NO_DATA;
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    DWORD w = 0;
    DWORD ask = n < kChunk ? static_cast<DWORD>(n) : kChunk;
    if (!WriteFile(H(handle), bytes, ask, &w, nullptr))
      return static_cast<OsError>(GetLastError());
    if (w == 0) return ERROR_DISK_FULL;
    bytes += w;
    n -= w;
  }
  return 0;
}

OsError OsClose(OsHandle handle) {
  NoteHandleClosed(handle);
  return CloseHandle(H(handle)) ? 0 : static_cast<OsError>(GetLastError());
}

void OsSetPermissions(OsHandle, unsigned) {}

OsError OsReplace(const std::string& from, const std::string& to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  return static_cast<OsError>(GetLastError());
}

OsError OsRemove(const char* path) {
  if (DeleteFileW(Wide(path).c_str())) return 0;
  return static_cast<OsError>(GetLastError());
}

bool OsIsRefusal(OsError err) {
  return err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION;
}

bool OsIsNameTaken(OsError err) { return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS; }

OsError OsErrorNotFound() { return ERROR_FILE_NOT_FOUND; }

int OsDosError(OsError err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:  // no file can have the name: none is found, as on Linux
      return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return 3;
    case ERROR_TOO_MANY_OPEN_FILES:
      return 4;
    case ERROR_ACCESS_DENIED:
      return 5;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return 101;
    case ERROR_WRITE_PROTECT:
      return 150;
    case ERROR_NOT_READY:
      return 152;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return 203;
    default:
      return 162;
  }
}

std::string OsExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) return Narrow(path.data(), n);
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
}

bool OsCommandTail(std::string* tail) {
  const wchar_t* line = GetCommandLineW();
  std::u16string units(line, line + std::wcslen(line));
  *tail = NameFromWide(CommandTailOf(units));
  return true;
}

unsigned long OsProcessId() { return GetCurrentProcessId(); }

uint32_t OsRandomNumber() {
  unsigned int number = 0;
  if (rand_s(&number) != 0) number = GetTickCount() ^ (GetCurrentProcessId() << 16);
  return number;
}

void OsExit(int code) { ExitProcess(static_cast<UINT>(code)); }

// Reserved with room to spare to find an aligned address, released, then taken there.
OsError OsSetCurrentDirectory(const std::string& path) {
  return SetCurrentDirectoryW(Wide(path).c_str()) ? 0 : static_cast<OsError>(GetLastError());
}

OsError OsTakeStandardStreams(OsHandle* in, OsHandle* out) {
  HANDLE empty = CreateFileW(L"NUL", GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (empty == INVALID_HANDLE_VALUE) return static_cast<OsError>(GetLastError());
  *in = OsStandardInput();
  *out = OsStandardOutput();
  if (!SetStdHandle(STD_INPUT_HANDLE, empty) ||
      !SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE)))
    return static_cast<OsError>(GetLastError());
  return 0;
}

void* OsAllocateBlock(size_t size) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    void* probe = VirtualAlloc(nullptr, 2 * size, MEM_RESERVE, PAGE_NOACCESS);
    if (!probe) return nullptr;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(probe) + size - 1) & ~(uintptr_t{size} - 1);
    VirtualFree(probe, 0, MEM_RELEASE);
    void* block = VirtualAlloc(reinterpret_cast<void*>(aligned), size, MEM_RESERVE | MEM_COMMIT,
                               PAGE_READWRITE);
    if (block) return block;  // zero-filled
  }
  return nullptr;
}

void OsFreeBlock(void* block, size_t) { VirtualFree(block, 0, MEM_RELEASE); }

std::string OsCurrentDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::string();
  std::u16string wide(n, u'\0');
  DWORD got = GetCurrentDirectoryW(n, reinterpret_cast<wchar_t*>(&wide[0]));
  if (got == 0 || got >= n) return std::string();
  wide.resize(got);
  std::string path = NameFromWide(wide);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

void OsHandleBreak(void (*on_break)(), void (*on_end)()) {
  common.osOnBreak = on_break;
  common.osOnEnd = on_end;
  common.osMainThread = GetCurrentThreadId();
  SetConsoleCtrlHandler(nullptr, FALSE);  // a break counts even when the starter ignored it
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void OsDiscardPendingKeys() {
  HANDLE in = H(OsStandardInput());
  DWORD mode;
  if (GetConsoleMode(in, &mode)) FlushConsoleInputBuffer(in);
}

bool OsIsConsole(OsHandle handle) {
  DWORD mode;
  return GetConsoleMode(H(handle), &mode) != 0;
}

// A console window shows Unicode whatever its code page; a file or pipe gets the bytes.
OsConsoleText OsConsoleTextOf(OsHandle handle) {
  return OsIsConsole(handle) ? OsConsoleText::kUtf16 : OsConsoleText::kBytes;
}

OsError OsWriteConsoleUnits(OsHandle handle, const char16_t* units, size_t n) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(units);
  while (n > 0) {
    DWORD w = 0;
    DWORD ask = n < 8192 ? static_cast<DWORD>(n) : 8192;
    if (!WriteConsoleW(H(handle), wide, ask, &w, nullptr))
      return static_cast<OsError>(GetLastError());
    if (w == 0) return ERROR_WRITE_FAULT;
    wide += w;
    n -= w;
  }
  return 0;
}
