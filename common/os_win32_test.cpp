// The file layer on Windows: DOS error numbers from the system's codes, wide names from
// UTF-8 or CP866, products replaced whole, binary files, and the directory search.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/dos_file.h"
#include "common/dos_search.h"
#include "common/os.h"
#include "common/program_end.h"
#include "tests/scratch_dir.h"

namespace {

class OsWin32Test : public ::testing::Test {
 protected:
  void Touch(const std::string& name, const std::string& bytes = "x") {
    std::ofstream(std::filesystem::u8path(dir_ + "/" + name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(std::filesystem::u8path(dir_ + "/" + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
};

TEST_F(OsWin32Test, OpenFailuresGiveDosErrorNumbers) {
  std::filesystem::create_directory(dir_ + "/sub");
  Touch("plain");
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {
      {dir_ + "/missing.txt", kFileNotFound},
      {dir_ + "\\nodir\\missing.txt", kPathNotFound},
      {dir_ + "/sub", kAccessDenied},
      {dir_ + "/plain/x", kPathNotFound},
      {dir_ + "\\PLAIN", 0},
  };
  for (const Case& c : cases) {
    DosFile file;
    EXPECT_EQ(DosTryOpenRead(c.name, &file), c.error) << c.name;
    if (c.error == 0) DosClose(&file);
  }
  DosFile file;
  EXPECT_EXIT(DosCreate(dir_ + "/nodir/out.txt", &file), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(DosCreate(dir_ + "/sub", &file), ::testing::ExitedWithCode(5), "");
}

// What a product's name is, and writing an existing one where it is: a file is emptied,
// a device written as it is, a missing one not made.
TEST_F(OsWin32Test, LookUpAndWriteInPlace) {
  Touch("old.dat", "old bytes");
  std::filesystem::create_directory(dir_ + "/sub");
  struct Case {
    std::string name;
    bool exists;
    OsKind kind;
  };
  const Case cases[] = {{dir_ + "/old.dat", true, OsKind::kRegular},
                        {dir_ + "/sub", true, OsKind::kDirectory},
                        {dir_ + "/none.dat", false, OsKind::kNone},
                        {dir_ + "/nodir/none.dat", false, OsKind::kNone}};
  for (const Case& c : cases) {
    OsEntry entry;
    EXPECT_EQ(OsLookUp(c.name, &entry), 0) << c.name;
    EXPECT_EQ(entry.exists, c.exists) << c.name;
    EXPECT_EQ(entry.kind, c.kind) << c.name;
  }
  OsHandle handle;
  ASSERT_EQ(OsOpen(dir_ + "/old.dat", OsOpenMode::kWriteInPlace, &handle), 0);
  EXPECT_EQ(OsWriteAll(handle, "new", 3), 0);
  OsClose(handle);
  EXPECT_EQ(Read("old.dat"), "new");
  // Under wine NUL is the machine's /dev/null, which may be no device on a broken machine.
  HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  bool device = nul != INVALID_HANDLE_VALUE && GetFileType(nul) == FILE_TYPE_CHAR;
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (device) {
    OsEntry entry;
    EXPECT_EQ(OsLookUp("NUL", &entry), 0);
    EXPECT_TRUE(entry.exists);
    EXPECT_EQ(entry.kind, OsKind::kOther);
    ASSERT_EQ(OsOpen("NUL", OsOpenMode::kWriteInPlace, &handle), 0);
    EXPECT_EQ(OsWriteAll(handle, "gone", 4), 0);
    OsClose(handle);
  }
  EXPECT_NE(OsOpen(dir_ + "/none.dat", OsOpenMode::kWriteInPlace, &handle), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/none.dat"));
}

TEST(OsWin32ErrorTest, SystemCodesGiveDosErrorNumbers) {
  struct Case {
    DWORD code;
    int error;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},   {ERROR_PATH_NOT_FOUND, 3},  {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},    {ERROR_DISK_FULL, 101},     {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_WRITE_PROTECT, 150},  {ERROR_NOT_READY, 152},     {ERROR_NOT_ENOUGH_MEMORY, 203},
      {ERROR_OUTOFMEMORY, 203},    {ERROR_INVALID_NAME, 2},    {ERROR_BAD_NETPATH, 3},
      {ERROR_SHARING_VIOLATION, 162}, {ERROR_CRC, 162},        {ERROR_INVALID_HANDLE, 162},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorFromErrno(static_cast<OsError>(c.code), nullptr), c.error) << c.code;
}

TEST_F(OsWin32Test, NamesAreUtf8OrCp866) {
  Touch("\xD0\xBF\xD1\x80\xD0\xB8.src", "utf");  // "при.src" in UTF-8
  for (const char* name : {"\xD0\xBF\xD1\x80\xD0\xB8.src", "\xAF\xE0\xA8.src"}) {
    DosFile file;
    ASSERT_EQ(DosTryOpenRead(dir_ + "/" + name, &file), 0) << name;
    char bytes[8];
    EXPECT_EQ(DosRead(&file, bytes, sizeof bytes), 3u);
    DosClose(&file);
  }
}

TEST_F(OsWin32Test, ProductsAreReplacedWholeAndBinary) {
  Touch("whole.dat", "old");
  DosFile file;
  DosCreate(dir_ + "/whole.dat", &file);
  DosWrite(&file, "a\nb\r\n\x1a" "c", 7);
  EXPECT_EQ(Read("whole.dat"), "old");  // until the close
  DosClose(&file);
  EXPECT_EQ(Read("whole.dat"), "a\nb\r\n\x1a" "c");  // no line-end or Ctrl-Z translation

  Touch("partial.dat", "old");
  EXPECT_EXIT(
      {
        DosFile partial;
        DosCreate(dir_ + "/partial.dat", &partial);
        DosWrite(&partial, "abc", 3);
        RunErrorStop(kDiskWriteError, ErrorSite{1, 2});
      },
      ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(Read("partial.dat"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()), 2);  // no new file left
}

TEST_F(OsWin32Test, ReadOnlyHiddenAndDeviceProducts) {
  std::wstring base = std::filesystem::path(dir_).wstring();
  Touch("locked.dat", "old");
  SetFileAttributesW((base + L"\\locked.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  HANDLE probe = CreateFileW((base + L"\\locked.dat").c_str(), GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  DosFile file;
  if (probe != INVALID_HANDLE_VALUE) {  // wine run by root: the attribute is not enforced
    CloseHandle(probe);
  } else {
    EXPECT_EXIT(DosCreate(dir_ + "/locked.dat", &file), ::testing::ExitedWithCode(5), "");
    EXPECT_EQ(Read("locked.dat"), "old");
  }
  SetFileAttributesW((base + L"\\locked.dat").c_str(), FILE_ATTRIBUTE_NORMAL);

  Touch("hidden.dat", "old");  // a hidden product is replaced like any other
  SetFileAttributesW((base + L"\\hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN);
  DosCreate(dir_ + "/hidden.dat", &file);
  DosWrite(&file, "new", 3);
  DosClose(&file);
  EXPECT_EQ(Read("hidden.dat"), "new");

  // Under wine NUL is the machine's /dev/null, which a broken machine may have as a plain
  // file: then there is no device to write to.
  HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  bool device = nul != INVALID_HANDLE_VALUE && GetFileType(nul) == FILE_TYPE_CHAR;
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!device) GTEST_SKIP() << "NUL is no device here (under wine: /dev/null is no device)";
  DosCreate("NUL", &file);  // a device: written in place, no new file anywhere
  DosWrite(&file, "gone", 4);
  DosClose(&file);
  EXPECT_FALSE(file.replacing);
}

// Paths longer than MAX_PATH reach as far as on Linux: a product's new file beside a name of
// nearly 255 bytes, and a found name in a deep directory.
TEST_F(OsWin32Test, PathsLongerThanMaxPathAreOpened) {
  auto long_form = [](const std::string& path) {
    return L"\\\\?\\" + std::filesystem::path(path).make_preferred().wstring();
  };
  std::vector<std::string> dirs;
  std::string deep = dir_;
  while (deep.size() < 300) {
    deep += "/" + std::string(40, 'd');
    ASSERT_TRUE(CreateDirectoryW(long_form(deep).c_str(), nullptr)) << deep;
    dirs.push_back(deep);
  }
  std::string product = dirs[3].substr(0, 245) + ".dat";  // 249 bytes, its new file more
  ASSERT_LE(product.size(), 255u);
  DosFile file;
  DosCreate(product, &file);
  DosWrite(&file, "new", 3);
  DosClose(&file);
  DosOpenFound("", product, &file);
  char bytes[8];
  EXPECT_EQ(DosRead(&file, bytes, sizeof bytes), 3u);
  DosClose(&file);

  HANDLE h = CreateFileW(long_form(deep + "/found.spr").c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written;
  WriteFile(h, "found", 5, &written, nullptr);
  CloseHandle(h);
  DosOpenFound(deep + "/", "found.spr", &file);
  EXPECT_EQ(DosRead(&file, bytes, sizeof bytes), 5u);
  DosClose(&file);

  DeleteFileW(long_form(deep + "/found.spr").c_str());
  DeleteFileW(long_form(product).c_str());
  for (auto d = dirs.rbegin(); d != dirs.rend(); ++d) RemoveDirectoryW(long_form(*d).c_str());
}

TEST_F(OsWin32Test, SearchGathersHiddenAndSystemFilesByTheirLongNames) {
  for (const char* name : {"b.spr", "LongSpriteName.spr", "a.spr", "hidden.spr", "system.spr",
                           "x.txt"})
    Touch(name);
  std::filesystem::create_directory(dir_ + "/dir.spr");  // a directory never matches
  std::wstring base = std::filesystem::path(dir_).wstring();
  SetFileAttributesW((base + L"\\hidden.spr").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((base + L"\\system.spr").c_str(), FILE_ATTRIBUTE_SYSTEM);
  std::vector<std::string> expected;
  for (const char* name : {"a.spr", "b.spr", "hidden.spr", "LongSpriteName.spr", "system.spr"})
    expected.push_back(dir_ + "\\" + name);
  EXPECT_EQ(DosFindFiles(dir_ + "\\*.SPR"), expected);
  EXPECT_TRUE(DosFindFiles(dir_ + "/LONGSP~1.SPR").empty());  // never the 8.3 short name
}

// The console control handler: the break ends ilbgen and dbgdat at once with 255, the old
// product kept and no new file left; brismond's break waits for the next check. A break
// goes to every program of the console: this test program ignores it meanwhile.
TEST_F(OsWin32Test, BreakEndsWith255AndKeepsTheOldProduct) {
  if (GetConsoleWindow() == nullptr) GTEST_SKIP() << "no console to send a break to";
  SetConsoleCtrlHandler(nullptr, TRUE);
  Touch("kept.dat", "old");
  EXPECT_EXIT(
      {
        StartProgramEnd(BreakMode::kEndsAtOnce);
        DosFile file;
        DosCreate(dir_ + "/kept.dat", &file);
        DosWrite(&file, "new", 3);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(5000);  // the handler's thread ends the process
        OsExit(1);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(Read("kept.dat"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()), 1);
  EXPECT_EXIT(
      {
        StartProgramEnd(BreakMode::kNoticedLater);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(1000);
        CheckBreak();
        OsExit(1);
      },
      ::testing::ExitedWithCode(255), "");
  SetConsoleCtrlHandler(nullptr, FALSE);
}

DWORD WINAPI BreakSoon(void*) {
  Sleep(1000);
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  return 0;
}

// brismond waiting in a read of a pipe nobody writes, or in a write into a full pipe that is
// also standard output, when a break comes.
void WaitInAPipe(bool writing) {
  StartProgramEnd(BreakMode::kNoticedLater);
  HANDLE read_end, write_end;
  if (!CreatePipe(&read_end, &write_end, nullptr, 4096)) OsExit(2);
  CreateThread(nullptr, 0, BreakSoon, nullptr, 0, nullptr);
  if (writing) {
    SetStdHandle(STD_OUTPUT_HANDLE, write_end);
    static char block[1 << 20];
    OsWriteAll(reinterpret_cast<OsHandle>(write_end), block, sizeof block, CheckBreak);
  } else {
    char c;
    size_t got;
    OsRead(reinterpret_cast<OsHandle>(read_end), &c, 1, &got, CheckBreak);
  }
  OsExit(1);
}

// A break ends a run that waits where no check comes with 255: the "^C" line does not wait
// for room either.
TEST_F(OsWin32Test, BreakEndsARunThatWaits) {
  if (GetConsoleWindow() == nullptr) GTEST_SKIP() << "no console to send a break to";
  SetConsoleCtrlHandler(nullptr, TRUE);
  for (bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "writing into a full pipe" : "reading a pipe nobody writes");
    EXPECT_EXIT(WaitInAPipe(writing), ::testing::ExitedWithCode(255), "");
  }
  SetConsoleCtrlHandler(nullptr, FALSE);
}

TEST(OsWin32CommandLineTest, ArgumentZeroIsTheFullPathOfTheExecutable) {
  char prog[] = "typed";
  char* argv[] = {prog, nullptr};
  CommandLineInit(1, argv);
  std::string exe(Arg(0));
  EXPECT_EQ(exe.find(":\\"), 1u) << exe;
  EXPECT_EQ(exe.substr(exe.size() - 4), ".exe") << exe;
}

}  // namespace
