// Messages for tools as the programs give them: with --messages=gnu every message is one
// line on standard error at the file and line it is about (and the column of a call left
// unresolved; notes for the call sites),
// nothing on standard output, the exit code as without it; warnings in both modes.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/process.h"

namespace {

// Runs the built programs in a scratch directory and compares their standard error, standard
// output, exit codes and products with exact expected text. A table drives the first test: each
// case lays out its input files, runs the program with and without --messages=gnu, and expects one
// exit code from both runs. The other tests cover a growing text, warnings, wrong option values
// and call traces, where the expected line numbers follow from the small files written just before
// the run. The byte-exact strings make line ends part of what is checked.
class MessagesRunTest : public ProgramTest {};

using Files = std::vector<std::pair<std::string, std::string>>;

// One program run. The exit code must hold in both message modes, while err is compared with the
// gnu run alone.
struct MessageCase {
  const char* what;
  const char* program;
  // Name and bytes of each file written before the run; an empty list leaves the directory bare,
  // as the missing-source cases need.
  Files files;
  // The arguments without --messages=gnu, which the test puts in front for its second run.
  std::vector<std::string> args;
  int exit_code;
  std::string err;  // standard error with --messages=gnu, exactly
};

// Starts with the colon, so a case puts the call site before it: "main.src:1" + kNote gives a full
// line.
const std::string kNote = ": note: in the expansion of the call on this line\n";

// The message for a missing library also names the place beside the executable, which depends on
// the build tree, so the expected text is put together from QUENOR_BIN_DIR.
std::string BesideProgram(const std::string& name) { return std::string(QUENOR_BIN_DIR) + "/" + name; }

// Columns count from 1 and point at the first letter of the call: one blank before 'Sound.Beep'
// gives column 2, eight blanks before 'Video.Add' give column 9.
std::vector<MessageCase> Cases() {
  // The definition has two parameters but its third line uses @3. With the call Video.Add(ax,bx),
  // @1 becomes ax and @3 stays, hence the message at Video.mac:3 with 'add ax, @3'.
  const std::string video_add = "Add(1,2)\r\n        push @1\r\n        add @1, @3\r\n.\r\n";
  return {
      {"missing include, at its line", "brismond", {{"main.src", " nop\r\n#none.inc\r\n"}},
       {"main.src"}, 1,
       "main.src:2: error: cannot open the include file 'none.inc': file not found (DOS error 2)\n"},
      {"missing include named by a body line", "brismond",
       {{"main.src", " Io.Use\r\n"}, {"Io.mac", "Use\r\n#gone.inc\r\n.\r\n"}}, {"main.src"}, 1,
       "Io.mac:2: error: cannot open the include file 'gone.inc': file not found (DOS error 2)\n"
       "main.src:1" + kNote},
      {"no library: the places looked in", "brismond", {{"main.src", " nop\r\n Sound.Beep\r\n"}},
       {"main.src"}, 1,
       "main.src:2:2: error: cannot resolve the call 'Sound.Beep': no macro library; looked for "
       "'Sound.mac', '" + BesideProgram("Sound.mac") + "'\n"},
      {"no such definition, said once for two lines", "brismond",
       {{"main.src", " Video.Nope\r\n Video.Nope(2)\r\n"}, {"Video.mac", "Print\r\n nop\r\n.\r\n"}},
       {"main.src"}, 1,
       "main.src:1:2: error: cannot resolve the call 'Video.Nope': the library 'Video.mac' holds "
       "no complete definition of it\n"},
      {"bad reference at the body line, once over every pass", "brismond",
       {{"main.src", "        Video.Add(ax,bx)\r\n"}, {"Video.mac", video_add}}, {"main.src"}, 1,
       "Video.mac:3: error: the reference '@3' has no value: the call binds no such parameter "
       "(line so far: '        add ax, @3')\n"
       "main.src:1" + kNote +
       "main.src:1:9: error: cannot resolve the call 'Video.Add': a line of its definition in "
       "'Video.mac' cannot be substituted\n"},
      {"expansion that keeps calling itself", "brismond",
       {{"main.src", " nop\r\n Video.Loop\r\n"}, {"Video.mac", "Loop\r\n Video.Loop\r\n.\r\n"}},
       {"main.src"}, 1,
       "Video.mac:2:2: error: cannot resolve the call 'Video.Loop': its expansion keeps calling it "
       "(the calls stopped changing)\n"
       "Video.mac:2" + kNote + "main.src:2" + kNote},
      {"1000 replacements in a body line", "brismond",
       {{"main.src", " Io.Self(@1)\r\n"}, {"Io.mac", "Self\r\n        mov @1\r\n.\r\n"}},
       {"main.src"}, 1,
       "Io.mac:2: error: 1000 replacements in one line: a value refers to itself (line so far: "
       "'        mov @1')\n"
       "main.src:1" + kNote +
       "main.src:1:2: error: cannot resolve the call 'Io.Self': a line of its definition in "
       "'Io.mac' cannot be substituted\n"},
      {"missing source", "brismond", {}, {"none.src"}, 2,
       "brismond: error: cannot open 'none.src': file not found (DOS error 2)\n"},
      {"source in a missing directory", "brismond", {}, {"nodir\\x.src"}, 3,
       "brismond: error: cannot open 'nodir\\x.src': path not found (DOS error 3)\n"},
      {"ilbgen usage", "ilbgen", {}, {"*.spr"}, 64,
       "ilbgen: error: 2 arguments needed, a sprite mask and the library to write (ilbgen MASK "
       "LIBRARY); 1 given\n"},
      {"ilbgen data limit", "ilbgen", {{"big.spr", std::string(16384, 'x')}}, {"*.spr", "o.ilb"},
       1,
       "ilbgen: error: the sprite data reach 16384 bytes with 'big.spr': a library holds at "
       "most 16383; no library written\n"},
      {"ilbgen library in a missing directory", "ilbgen", {{"a.spr", "a"}},
       {"*.spr", "none/o.ilb"}, 3,
       "ilbgen: error: cannot create 'none/o.ilb': path not found (DOS error 3)\n"},
      {"dbgdat missing input", "dbgdat", {}, {"none.txt"}, 2,
       "dbgdat: error: cannot open 'none.txt': file not found (DOS error 2)\n"},
  };
}

TEST_F(MessagesRunTest, EachMessageIsOneLineAtItsPlaceWithTheSameExitCode) {
  for (const MessageCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Files of an earlier case would change a later one: a big.spr left over would match *.spr and
    // bring the 16384-byte message into the next ilbgen case.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    for (const auto& [name, bytes] : c.files) Write(name, bytes);
    RunResult dos = Run(c.program, c.args);
    std::vector<std::string> args = c.args;
    // Works on a copy of the arguments, since the case is const and the run before this one needed
    // them without the option.
    args.insert(args.begin(), "--messages=gnu");
    RunResult gnu = Run(c.program, args);
    EXPECT_EQ(gnu.exit_code, c.exit_code);
    EXPECT_EQ(dos.exit_code, c.exit_code);
    EXPECT_EQ(gnu.out, "");
    EXPECT_EQ(gnu.err, c.err);
  }
}

// The source includes itself in its first line, so the text keeps growing until the line limit
// stops it. The test pins the file and the wording but not the line number.
TEST_F(MessagesRunTest, ALineLimitNamesTheLineThatReachedIt) {
  Write("self.src", "#self.src\r\nnop\r\n");
  RunResult r = Run("brismond", {"--messages=gnu", "self.src"});
  EXPECT_EQ(r.exit_code, 203);
  EXPECT_EQ(r.out, "");
  // rfind with position 0 can match at the very start alone, so this is a prefix test.
  EXPECT_EQ(r.err.rfind("self.src:", 0), 0u) << r.err;
  const std::string tail = ": error: the text reaches 65535 lines here: out of memory (DOS error 203)\n";
  // Must stop the test here: with a shorter text the subtraction below would wrap around and
  // substr would throw.
  ASSERT_GE(r.err.size(), tail.size());
  EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
}

// Warnings go to standard error without any option, once per file for the first line
// feed alone and once for every line cut; standard output, products and exit codes stay.
TEST_F(MessagesRunTest, WarningsInBothModes) {
  // 45 bytes over the limit: 255 of the 300 are expected in the product.
  const std::string long_line(300, 'x');
  Write("main.src", " nop\r\n#lf.inc\r\n" + long_line + "\r\n");
  Write("lf.inc", " mov ax,1\n nop\n");
  const std::string lf_warning =
      "lf.inc:1: warning: line feed without a carriage return: lines end at CR, so it stays "
      "inside the line (save the file with CR LF line ends, or give --lf)\n";
  const std::string cut_warning =
      "main.src:3: warning: line longer than 255 bytes: cut at 255, the rest of it skipped\n";
  RunResult dos = Run("brismond", {"main.src"});
  EXPECT_EQ(dos.exit_code, 0);
  EXPECT_EQ(dos.out, "Brismond 1.03/DOS\r\n");
  // The warning for main.src comes first although the include stands above the long line.
  EXPECT_EQ(dos.err, cut_warning + lf_warning);
  // The included text comes out after the source's own lines. Its line feeds stay inside one line,
  // and the closing CR LF is the end written for that line.
  EXPECT_EQ(Read("main.asm"), " nop\r\n" + std::string(255, 'x') + "\r\n mov ax,1\n nop\n\r\n");
  RunResult gnu = Run("brismond", {"--messages=gnu", "main.src"});
  EXPECT_EQ(gnu.out, "");
  EXPECT_EQ(gnu.err, dos.err);
  // --lf: the line feeds end lines; written lines end CR LF.
  RunResult lf = Run("brismond", {"--lf", "main.src"});
  EXPECT_EQ(lf.err, cut_warning);
  EXPECT_EQ(Read("main.asm"), " nop\r\n" + std::string(255, 'x') + "\r\n mov ax,1\r\n nop\r\n");

  Write("in.txt", "a\nb\r\n" + long_line + "\r\n" + long_line);
  RunResult table = Run("dbgdat", {"in.txt"});
  EXPECT_EQ(table.exit_code, 0);
  EXPECT_EQ(table.out, "");
  EXPECT_EQ(table.err,
            "in.txt:1: warning: line feed without a carriage return: lines end at CR, so it "
            "stays inside the line (save the file with CR LF line ends, or give --lf)\n"
            "in.txt:2: warning: line longer than 255 bytes: cut at 255, the rest of it skipped\n"
            "in.txt:3: warning: line longer than 255 bytes: cut at 255, the rest of it skipped\n");
  RunResult piped = Run("dbgdat", {"--lf"}, "a\nb\n");
  EXPECT_EQ(piped.err, "");
  // Each line ends in a zero byte. The length 4 is given because a plain literal would stop at the
  // first zero.
  EXPECT_EQ(Read("debug.dat"), std::string("a\0b\0", 4));
  RunResult stdin_warned = Run("dbgdat", {}, "a\nb\n");
  // Input from a pipe has no file name, so the message names <stdin> in its place.
  EXPECT_EQ(stdin_warned.err.rfind("<stdin>:1: warning: line feed", 0), 0u) << stdin_warned.err;
}

// The option without a value, with an empty one and with an unknown one. No in.txt is written, so
// 64 rather than 2 shows that the options are judged before the input is opened.
TEST_F(MessagesRunTest, AWrongMessagesValueIsAUsageError) {
  for (const char* word : {"--messages", "--messages=", "--messages=dos"}) {
    RunResult r = Run("dbgdat", {word, "in.txt"});
    EXPECT_EQ(r.exit_code, 64) << word;
    EXPECT_EQ(r.out, "") << word;
  }
}

}  // namespace

namespace {

// --trace: a note per call expanded, at the call's line, in either mode; a call made by an
// expansion names its call site as a further note.
TEST_F(MessagesRunTest, TraceNotesEachCallExpanded) {
  Write("Video.mac", "Print(0,7)\r\n        mov si, @1\r\n.\r\nTwice(x)\r\n        Video.Print(@1)\r\n.\r\n");
  Write("main.src", "        nop\r\n        Video.Twice(msg)\r\n");
  // Pass 1 turns the call of Twice into Video.Print(msg), which pass 2 expands. That call gives
  // one value, so the second parameter takes the 7 from Print's header.
  const std::string trace =
      "main.src:2: note: pass 1: 'Video.Twice(msg)' expands Video.mac:4 with '1=msg'\n"
      "Video.mac:5: note: pass 2: 'Video.Print(msg)' expands Video.mac:1 with '1=msg', '2=7'\n"
      "main.src:2: note: in the expansion of the call on this line\n";
  RunResult dos = Run("brismond", {"--trace", "main.src"});
  EXPECT_EQ(dos.exit_code, 0);
  EXPECT_EQ(dos.out, "Brismond 1.03/DOS\r\n");
  EXPECT_EQ(dos.err, trace);
  RunResult gnu = Run("brismond", {"--trace", "--messages=gnu", "main.src"});
  EXPECT_EQ(gnu.out, "");
  EXPECT_EQ(gnu.err, trace);
  EXPECT_EQ(Read("main.asm"), "        nop\r\n        mov si, msg\r\n");
}

}  // namespace
