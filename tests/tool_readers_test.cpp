// The tools that read what the programs write: nasm reading a product with --line-markers
// names the source, include file or library line of each of its errors; vim's quickfix list,
// with its default error format, finds every place of a --messages=gnu log.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

class ToolReadersTest : public ProgramTest {
 protected:
  // A project with one typo in a macro body line, one in a plain source line and one in an
  // include file.
  void WriteProject() {
    Write("Video.mac", "Print(0)\r\n        mov si, @1\r\n        movx bl, 7\r\n.\r\n");
    Write("main.src",
          "        mov ax, 1\r\n        Video.Print(msg)\r\n        badop1 ax\r\n#inc.inc\r\n"
          "msg:    db 0\r\n");
    Write("inc.inc", "        nop\r\n        badop2 bx\r\n");
  }
};

TEST_F(ToolReadersTest, NasmNamesTheLineEachErrorCameFrom) {
  std::string nasm = FindInPath("nasm");
  if (nasm.empty()) GTEST_SKIP() << "nasm is not installed";
  WriteProject();
  RunResult plain = Run("brismond", {"main.src"});
  ASSERT_EQ(plain.exit_code, 0) << plain.out;
  const std::string product = Read("main.asm");
  RunResult marked = Run("brismond", {"--line-markers", "main.src"});
  ASSERT_EQ(marked.exit_code, 0) << marked.out;
  EXPECT_EQ(Read("main.asm"),
            "%line 0+1 main.src\r\n        mov ax, 1\r\n"
            "%line 1+1 Video.mac\r\n        mov si, msg\r\n        movx bl, 7\r\n"
            "%line 2+1 main.src\r\n        badop1 ax\r\n"
            "%line 4+1 main.src\r\nmsg:    db 0\r\n"
            "%line 0+1 inc.inc\r\n        nop\r\n        badop2 bx\r\n");
  RunResult assembled = RunIn(dir_, nasm, {"-f", "bin", "-o", "main.bin", "main.asm"});
  EXPECT_NE(assembled.exit_code, 0);
  for (const char* place : {"Video.mac:3: error", "main.src:3: error", "inc.inc:2: error"})
    EXPECT_NE(assembled.err.find(place), std::string::npos) << place << "\n" << assembled.err;
  EXPECT_EQ(assembled.err.find("main.asm"), std::string::npos) << assembled.err;
  // Without the option the product is byte for byte as before.
  Run("brismond", {"main.src"});
  EXPECT_EQ(Read("main.asm"), product);
}

TEST_F(ToolReadersTest, VimsQuickfixListFindsEveryPlace) {
  std::string vim = FindInPath("vim");
  if (vim.empty()) GTEST_SKIP() << "vim is not installed";
  Write("Video.mac", "Add(1,2)\r\n        add @1, @3\r\n.\r\n");
  Write("main.src", "        nop\r\n        Video.Add(ax)\r\n        Sound.Beep\r\n#lf.inc\r\n");
  Write("lf.inc", " nop\n");
  RunResult r = Run("brismond", {"--messages=gnu", "main.src"});
  ASSERT_EQ(r.exit_code, 1);
  Write("errors.log", r.err);
  // Every line of the log names its place as FILE:LINE: before the kind.
  std::vector<std::string> places;
  for (size_t at = 0; at < r.err.size();) {
    size_t end = r.err.find('\n', at);
    std::string line = r.err.substr(at, end - at);
    size_t colon = line.find(':', line.find(':') + 1);
    places.push_back(line.substr(0, colon));
    at = end + 1;
  }
  ASSERT_EQ(places, (std::vector<std::string>{"Video.mac:2", "main.src:2", "lf.inc:1",
                                              "main.src:2", "main.src:3"}))
      << r.err;
  RunResult quickfix = RunIn(
      dir_, vim,
      {"-es", "-N", "-u", "NONE", "-i", "NONE", "-c", "cfile errors.log", "-c", "redir! > qf.txt",
       "-c", "for e in getqflist() | if e.valid | echo bufname(e.bufnr) . ':' . e.lnum | endif | endfor",
       "-c", "redir END", "-c", "qa!"});
  EXPECT_EQ(quickfix.exit_code, 0) << quickfix.err;
  std::string listed = Read("qf.txt");
  std::string expected;
  for (const std::string& place : places) expected += "\n" + place;
  EXPECT_EQ(listed, expected);
}

}  // namespace
