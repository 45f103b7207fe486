// The words of the command line as the programs meet them: a word with blanks is one
// name, an empty word is none, "--" ends the options; dbgdat's --output.
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

class CommandLineRunTest : public ProgramTest {};

const char kSource[] = "        Video.Print(x)\r\n";
const char kLibrary[] = "Print(0)\r\n        mov ax, @1\r\n.\r\n";
const char kExpanded[] = "        mov ax, x\r\n";

TEST_F(CommandLineRunTest, BrismondTakesEachWordAsOneName) {
  struct Case {
    std::vector<std::string> args;
    const char* source;   // written with the library beside it
    const char* product;  // what brismond writes
  };
  const Case cases[] = {
      {{"my project/main.src"}, "my project/main.src", "my project/main.asm"},
      {{" lead.src"}, " lead.src", " lead.asm"},
      {{"", "in.src", ""}, "in.src", "in.asm"},
      {{"--", "--odd.src"}, "--odd.src", "--odd.asm"},
      {{"--depfile=d.d", "--", "-x.src"}, "-x.src", "-x.asm"},
      {{"tab\there.src"}, "tab\there.src", "tab\there.asm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string source = c.source;
    size_t slash = source.rfind('/');
    std::string dir = slash == std::string::npos ? "" : source.substr(0, slash + 1);
    Write(source, kSource);
    Write(dir + "Video.mac", kLibrary);
    RunResult r = Run("brismond", c.args);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(Read(c.product), kExpanded);
  }
  // The depfile of the run after "--" is the one given before it.
  EXPECT_NE(Read("d.d").find("-x.asm:"), std::string::npos) << Read("d.d");
}

TEST_F(CommandLineRunTest, IlbgenAndDbgdatTakeWordsWithBlanks) {
  Write("my sprites/a.spr", "AB");
  RunResult r = Run("ilbgen", {"my sprites/*.spr", "my lib.ilb"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Read("my lib.ilb"), std::string("\x01\x03\x00" "AB", 5));
  Write("debug text.txt", "one\r\n");
  r = Run("dbgdat", {"debug text.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("debug.dat"), std::string("one\0", 4));
  r = Run("dbgdat", {"--", "--text"});  // after "--", a name
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(IsStopLine(r.out, 2)) << r.out;
}

TEST_F(CommandLineRunTest, DbgdatWritesItsTableWhereOutputSays) {
  struct Case {
    const char* output;   // the option's value
    const char* written;  // the file that holds the table; empty: none
    int code;
  };
  const Case cases[] = {
      {"table.dat", "table.dat", 0},
      {"sub/t.dat", "sub/t.dat", 0},
      {"sub\\u.dat", "sub/u.dat", 0},  // a backslash separates
      {"OLD.DAT", "old.dat", 0},       // an existing file whatever its case
      {"SUB/v.dat", "sub/v.dat", 0},   // a directory on the way too
      {"missing/t.dat", "", 3},
      {"sub", "", 5},                  // a directory
  };
  Write("in.txt", "one\r\ntwo\r\n");
  const std::string table("one\0two\0", 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    Write("sub/keep", "");
    Write("old.dat", "old");
    RunResult r = Run("dbgdat", {std::string("--output=") + c.output, "in.txt"});
    EXPECT_EQ(r.exit_code, c.code) << r.out;
    if (c.code == 0) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(Read(c.written), table);
    } else {
      EXPECT_TRUE(IsStopLine(r.out, c.code)) << r.out;
    }
    EXPECT_FALSE(Exists("debug.dat"));
  }
  // A missing input leaves the output untouched, as it leaves debug.dat.
  RunResult r = Run("dbgdat", {"--output=old.dat", "none.txt"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Read("old.dat"), "old");
  // Standard input, to an output named in the option.
  r = Run("dbgdat", {"--output=stdin.dat"}, "a\r\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("stdin.dat"), std::string("a\0", 2));
}

}  // namespace
