// dbgdat run as a process: the bytes of debug.dat for the text-line rules, standard input
// against a named file, and the run-time error stops that leave debug.dat as they should.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

struct TableCase {
  const char* label;
  std::string input;
  std::string table;  // the expected debug.dat
};

std::vector<TableCase> TableCases() {
  std::string long_line(300, '\x78');
  std::string line255(255, '\x78');
  return {
      {"CR LF lines, an empty one, a tab",
       Bytes({0x41, 0x42, 0x0D, 0x0A, 0x0D, 0x0A, 0x43, 0x09, 0x44, 0x0D, 0x0A}),
       Bytes({0x41, 0x42, 0x00, 0x00, 0x43, 0x09, 0x44, 0x00})},
      {"LF alone is an ordinary byte", Bytes({0x41, 0x0A, 0x42, 0x0A}),
       Bytes({0x41, 0x0A, 0x42, 0x0A, 0x00})},
      {"CR alone ends a line", Bytes({0x41, 0x0D, 0x42, 0x0D}), Bytes({0x41, 0x00, 0x42, 0x00})},
      {"LF after CR LF starts the next line", Bytes({0x41, 0x0D, 0x0A, 0x0A, 0x42}),
       Bytes({0x41, 0x00, 0x0A, 0x42, 0x00})},
      {"Ctrl-Z ends the text", Bytes({0x41, 0x0D, 0x0A, 0x42, 0x1A, 0x43, 0x0D, 0x0A}),
       Bytes({0x41, 0x00, 0x42, 0x00})},
      {"last line without a line end", Bytes({0x41}), Bytes({0x41, 0x00})},
      {"empty input", "", ""},
      {"Ctrl-Z first", Bytes({0x1A, 0x41, 0x0D, 0x0A}), ""},
      {"one line end", Bytes({0x0D, 0x0A}), Bytes({0x00})},
      {"NUL and high bytes kept", Bytes({0x00, 0xFF, 0x80, 0x0D, 0x00}),
       Bytes({0x00, 0xFF, 0x80, 0x00, 0x00, 0x00})},
      {"a line of 300 is cut at 255", long_line + "\r\n" + "\x79\r\n",
       line255 + Bytes({0x00, 0x79, 0x00})},
      {"a line of 255 is whole", line255 + "\r\n", line255 + Bytes({0x00})},
      {"a long line without a line end", long_line, line255 + Bytes({0x00})},
  };
}

// A text of many lines of every length, to cross every buffer boundary.
std::string LongText(std::string* table) {
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    std::string line(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26));
    text += line + (i % 3 ? "\r\n" : "\r");
    *table += line.substr(0, 255) + std::string(1, '\0');
  }
  return text;
}

void ExpectRunError(const RunResult& r, int code) {
  EXPECT_EQ(r.exit_code, code);
  EXPECT_TRUE(IsStopLine(r.out, code)) << r.out;
}

using DbgdatTest = ProgramTest;

TEST_F(DbgdatTest, NamedFileAndStandardInputGiveTheSameTable) {
  std::vector<TableCase> cases = TableCases();
  std::string long_table;
  cases.push_back({"many lines", LongText(&long_table), long_table});
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.label);
    Write("in.txt", c.input);
    RunResult named = Run("dbgdat", {"in.txt"});
    EXPECT_EQ(named.exit_code, 0);
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(Read("debug.dat"), c.table);

    std::filesystem::remove(Path("debug.dat"));
    RunResult piped = Run("dbgdat", {}, c.input);
    EXPECT_EQ(piped.exit_code, 0);
    EXPECT_EQ(piped.out, "");
    EXPECT_TRUE(Exists("debug.dat"));
    EXPECT_EQ(Read("debug.dat"), c.table);
  }
}

TEST_F(DbgdatTest, TruncatesAnOldTableAndIgnoresFurtherArguments) {
  Write("debug.dat", std::string(1000, 'o'));
  Write("in.txt", "A\r\nB");
  RunResult r = Run("dbgdat", {"in.txt", "other.txt", "more"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("debug.dat"), Bytes({0x41, 0x00, 0x42, 0x00}));
  EXPECT_FALSE(Exists("other.txt"));
}

TEST_F(DbgdatTest, TableIsWrittenInTheCurrentDirectory) {
  Write("sub/in.txt", "line");
  RunResult r = Run("dbgdat", {"sub\\in.txt"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("debug.dat"), std::string("line") + '\0');
  EXPECT_FALSE(Exists("sub/debug.dat"));
}

TEST_F(DbgdatTest, InputThatCannotBeOpenedLeavesTheOldTable) {
  struct Case {
    const char* input;
    int error;
  };
  const Case cases[] = {
      {"missing.txt", 2},        // file not found
      {"nowhere/in.txt", 3},     // path not found
      {"folder", 5},             // a directory: access denied
  };
  std::filesystem::create_directory(Path("folder"));
  Write("debug.dat", "old table");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    RunResult r = Run("dbgdat", {c.input});
    ExpectRunError(r, c.error);
    EXPECT_EQ(Read("debug.dat"), "old table");
  }
}

TEST_F(DbgdatTest, TableThatCannotBeWrittenIsAccessDenied) {
  // Running as root, a read-only file can still be written; a directory never can.
  std::filesystem::create_directory(Path("debug.dat"));
  Write("in.txt", "A\r\n");
  RunResult r = Run("dbgdat", {"in.txt"});
  ExpectRunError(r, 5);
  EXPECT_TRUE(std::filesystem::is_directory(Path("debug.dat")));
}

TEST_F(DbgdatTest, ReadOnlyTableIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
  Write("debug.dat", "old table");
  ASSERT_EQ(chmod(Path("debug.dat").c_str(), 0444), 0);
  Write("in.txt", "A\r\n");
  RunResult r = Run("dbgdat", {"in.txt"});
  ExpectRunError(r, 5);
  EXPECT_EQ(Read("debug.dat"), "old table");
}

TEST_F(DbgdatTest, BreakEndsTheRunAtOnce) {
  // The input is a FIFO that the shell holds open, so dbgdat waits on it. The shell's
  // open returns only once dbgdat has opened its end, by which time the break is handled;
  // closing it after the break lets a dbgdat that ignored the break end normally.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  std::string script = "\"$0\" pipe & pid=$!; exec 3>pipe; printf 'A\\r\\nB\\r\\n' >&3; "
                       "kill -INT $pid; exec 3>&-; wait $pid; echo \"exit $?\"";
  RunResult r = RunIn(dir_, "/bin/sh", {"-c", script, ProgramPath("dbgdat")});
  EXPECT_EQ(r.out, "exit 255\n");  // and no message of its own
  // What dbgdat had written before the break is in debug.dat.
  std::string table = Read("debug.dat");
  EXPECT_EQ(table, std::string("A\0B\0", 4).substr(0, table.size()));
}

}  // namespace
