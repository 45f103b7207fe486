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
#include "common/scratch_dir_for_tests.h"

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
        BreakEndsAtOnce();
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
        BreakNoticedLater();
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(1000);
        CheckBreak();
        OsExit(1);
      },
      ::testing::ExitedWithCode(255), "");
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
