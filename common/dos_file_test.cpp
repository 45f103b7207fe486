// DOS names on POSIX and the DOS error numbers of failed opens and creates.
#include "common/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/program_end.h"
#include "tests/scratch_dir.h"

namespace {

class DosFileTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name, const std::string& bytes = "x") {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  ScratchDir scratch_;
  const std::string dir_ = scratch_.path;
};

TEST_F(DosFileTest, NameRule) {
  mkdir((dir_ + "/Src").c_str(), 0777);
  Touch("Src/Video.mac");
  Touch("both.txt");
  Touch("BOTH.txt");
  // Backslash separates; each part missing as written takes its one case-insensitive match.
  EXPECT_EQ(DosPath(dir_ + "\\SRC\\VIDEO.MAC"), dir_ + "/Src/Video.mac");
  EXPECT_EQ(DosPath(dir_ + "/src/video.mac"), dir_ + "/Src/Video.mac");
  // An exact entry wins; two matches leave the name as typed.
  EXPECT_EQ(DosPath(dir_ + "/both.txt"), dir_ + "/both.txt");
  EXPECT_EQ(DosPath(dir_ + "/Both.txt"), dir_ + "/Both.txt");
  // A name that matches nothing stays as typed; a NUL ends the name.
  EXPECT_EQ(DosPath(dir_ + "/src/New.asm"), dir_ + "/Src/New.asm");
  EXPECT_EQ(DosPath(std::string("a.src\0junk", 10)), "a.src");
}

// A run keeps what it learned of a directory's listing, but what the run itself writes
// there is seen by the next name matched by case, however the directory is spelled.
TEST_F(DosFileTest, NamesMatchedByCaseSeeWhatTheRunWrote) {
  Touch("One.txt");
  for (const std::string& dir : {dir_ + "/", dir_ + "/./"}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(DosPath(dir + "ONE.TXT"), dir + "One.txt");  // the directory is listed
    EXPECT_EQ(DosPath(dir + "NEW.TXT"), dir + "NEW.TXT");  // nothing matches yet
  }
  for (const std::string& dir : {dir_ + "/", dir_ + "/./"}) {
    SCOPED_TRACE(dir);
    std::string name = dir == dir_ + "/" ? "new.txt" : "new2.txt";
    DosFile file;
    DosCreate(dir_ + "/" + name, &file);
    DosWrite(&file, "x", 1);
    DosClose(&file);
    std::string upper = name == "new.txt" ? "NEW.TXT" : "NEW2.TXT";
    EXPECT_EQ(DosPath(dir_ + "/" + upper), dir_ + "/" + name);
    EXPECT_EQ(DosPath(dir_ + "/./" + upper), dir_ + "/./" + name);
  }
}

TEST_F(DosFileTest, OpenFailuresGiveDosErrorNumbers) {
  mkdir((dir_ + "/sub").c_str(), 0777);
  Touch("plain");  // before the first lookup: a run keeps what it learned of a listing
  DosFile file;
  EXPECT_EQ(DosTryOpenRead(dir_ + "/missing.txt", &file), kFileNotFound);
  EXPECT_EQ(DosTryOpenRead(dir_ + "/nodir/missing.txt", &file), kPathNotFound);
  EXPECT_EQ(DosTryOpenRead(dir_ + "/sub", &file), kAccessDenied);
  EXPECT_EQ(DosTryOpenRead(dir_ + "/plain/x", &file), kPathNotFound);
  EXPECT_FALSE(DosCanOpenRead(dir_ + "/sub"));
  EXPECT_TRUE(DosCanOpenRead(dir_ + "/PLAIN"));
}

TEST_F(DosFileTest, FailedCreateIsTheRunTimeErrorStop) {
  mkdir((dir_ + "/sub").c_str(), 0777);
  DosFile file;
  EXPECT_EXIT(DosCreate(dir_ + "/nodir/out.txt", &file), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(DosCreate(dir_ + "/sub", &file), ::testing::ExitedWithCode(5), "");
  EXPECT_EXIT(DosOpenRead(dir_ + "/none", &file), ::testing::ExitedWithCode(2), "");
}

TEST_F(DosFileTest, StopBeforeTheCloseKeepsTheOldProduct) {
  std::string path = dir_ + "/partial.dat";
  Touch("partial.dat", "old");
  EXPECT_EXIT(
      {
        DosFile file;
        DosCreate(path, &file);
        DosWrite(&file, "abc", 3);
        RunErrorStop(kDiskWriteError, ErrorSite{1, 2});
      },
      ::testing::ExitedWithCode(101), "");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()), 1);  // no new file left
}

TEST_F(DosFileTest, CloseReplacesTheProductWhole) {
  std::string path = dir_ + "/whole.dat";
  Touch("whole.dat", "old");
  chmod(path.c_str(), 0640);
  DosFile file;
  DosCreate(path, &file);
  DosWrite(&file, "new", 3);
  std::ifstream before(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "old");  // until the close
  DosClose(&file);
  std::ifstream after(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "new");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old product's permission bits
}

TEST(DosErrorTest, ErrnoTable) {
  EXPECT_EQ(DosErrorFromErrno(EMFILE, nullptr), 4);
  EXPECT_EQ(DosErrorFromErrno(EACCES, nullptr), 5);
  EXPECT_EQ(DosErrorFromErrno(EISDIR, nullptr), 5);
  EXPECT_EQ(DosErrorFromErrno(ENOSPC, nullptr), 101);
  EXPECT_EQ(DosErrorFromErrno(EFBIG, nullptr), 101);
  EXPECT_EQ(DosErrorFromErrno(EROFS, nullptr), 150);
  EXPECT_EQ(DosErrorFromErrno(ENXIO, nullptr), 152);
  EXPECT_EQ(DosErrorFromErrno(EIO, nullptr), 162);
  EXPECT_EQ(DosErrorFromErrno(ENOMEM, nullptr), 203);
}

TEST(DosNameTest, NamesInAFolderAndAbsoluteNames) {
  struct Case {
    const char* directory;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"inc", "defs.inc", "inc/defs.inc"},   {"inc/", "defs.inc", "inc/defs.inc"},
      {"C:\\inc\\", "a.inc", "C:\\inc\\a.inc"}, {"", "a.inc", "a.inc"},
      {"my dir", "sub\\a.inc", "my dir/sub\\a.inc"}, {"lib", "", "lib/"},
  };
  for (const Case& c : cases) EXPECT_EQ(DosNameInFolder(c.directory, c.name), c.joined) << c.joined;
  for (const char* name : {"/usr/inc/a.inc", "\\inc\\a.inc", "//a"})
    EXPECT_TRUE(DosNameIsAbsolute(name)) << name;
  for (const char* name : {"a.inc", "inc/a.inc", "", "a:b", " /a"})
    EXPECT_FALSE(DosNameIsAbsolute(name)) << name;
}

}  // namespace
