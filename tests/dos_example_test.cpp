// The bundled example as a user builds and runs it: make in a copy of examples/, PROG.COM in
// DOSBox, and what the program printed checked against the products' own bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

namespace fs = std::filesystem;


unsigned Word(const std::string& bytes, size_t at) {
  if (at + 1 >= bytes.size()) return 0;
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

// What PROG.COM prints for SPRITES.ILB, read here from its bytes: the count byte, then each
// sprite's offset from the table and its size (up to the next offset, the last one up to
// the file's end).
std::string SpriteListing(const std::string& ilb) {
  unsigned count = ilb.empty() ? 0 : static_cast<uint8_t>(ilb[0]);
  std::string out = "SPRITES.ILB holds " + std::to_string(count) + " sprites\r\n";
  for (unsigned k = 0; k < count; ++k) {
    unsigned offset = Word(ilb, 1 + 2 * k);
    unsigned end = k + 1 < count ? Word(ilb, 3 + 2 * k) : static_cast<unsigned>(ilb.size());
    out += "sprite " + std::to_string(k) + " at offset " + std::to_string(offset) +
           ", size " + std::to_string(end - offset) + "\r\n";
  }
  return out;
}

const char kDebugTitle[] = "entries of debug.dat\r\n";

// What PROG.COM prints for debug.dat after its title: every zero-terminated entry on a line
// of its own, then their number.
std::string DebugListing(const std::string& debug) {
  std::string out;
  unsigned entries = 0;
  size_t start = 0;
  for (size_t zero; (zero = debug.find('\0', start)) != std::string::npos; start = zero + 1) {
    out += debug.substr(start, zero - start) + "\r\n";
    ++entries;
  }
  if (start < debug.size()) out += debug.substr(start) + "\r\n";
  return out + std::to_string(entries) + " entries\r\n";
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class DosExampleTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    make_ = FindInPath("make");
    nasm_ = FindInPath("nasm");
    dosbox_ = FindInPath("dosbox");
    if (make_.empty() || nasm_.empty() || dosbox_.empty() || FindInPath("timeout").empty()) {
      GTEST_SKIP() << "make, nasm, dosbox and timeout are needed (the test command installs them)";
    }
    fs::copy(std::string(QUENOR_SOURCE_DIR) + "/examples", dir_, fs::copy_options::recursive);
    ASSERT_EQ(Make({"clean"}).exit_code, 0);  // a copy of a tree that was built before
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      sources_.push_back(fs::relative(entry.path(), dir_).string());
    }
    std::sort(sources_.begin(), sources_.end());
  }

  // Runs make in the copy with these arguments, naming the tools under test.
  RunResult Make(std::vector<std::string> args) {
    for (const char* tool : {"brismond", "ilbgen", "dbgdat"}) {
      std::string variable = tool;
      for (char& c : variable) c = static_cast<char>(c - 'a' + 'A');
      args.push_back(variable + "=" + BuildCommandQuoted(ProgramPath(tool)));
    }
    args.push_back("NASM=" + BuildCommandQuoted(nasm_));
    args.push_back("DOSBOX=" + BuildCommandQuoted(dosbox_));
    return RunIn(dir_, make_, args);
  }

  // Whether make's log shows a command of this program (named as Make names it).
  static bool Ran(const RunResult& make, const std::string& program) {
    return make.out.find(ShellQuoted(program) + " ") != std::string::npos;
  }

  // The products' time stamps (those that exist).
  std::map<std::string, timespec> Stamps() const {
    std::map<std::string, timespec> stamps;
    for (const char* name : {"main.asm", "PROG.COM", "SPRITES.ILB", "debug.dat"}) {
      struct stat st{};
      if (stat(Path(name).c_str(), &st) == 0) stamps[name] = st.st_mtim;
    }
    return stamps;
  }
  static bool Same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }

  // Moves every file's time stamp back by ten seconds, order kept, so that a file touched
  // now is newer than every product even on a file system with coarse time stamps.
  void AgeEverything() {
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      struct stat st{};
      ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
      timespec times[2] = {st.st_atim, st.st_mtim};
      times[0].tv_sec -= 10;
      times[1].tv_sec -= 10;
      ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0);
    }
  }
  // Sets a file's time stamp to now, as touch does.
  void Touch(const std::string& name) {
    ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), nullptr, 0), 0);
  }

  std::string make_, nasm_, dosbox_;
  std::vector<std::string> sources_;  // what the example holds before anything is made
};

TEST_F(DosExampleTest, TheProgramPrintsWhatTheProductsHoldAndMakeRedoesOnlyWhatChanged) {
  RunResult build = Make({});
  ASSERT_EQ(build.exit_code, 0) << build.out << build.err;
  for (const std::string& program :
       {ProgramPath("brismond"), ProgramPath("ilbgen"), ProgramPath("dbgdat"), nasm_}) {
    EXPECT_TRUE(Ran(build, program)) << program << "\n" << build.out;
  }
  EXPECT_TRUE(Exists("main.d") && Exists("SPRITES.d")) << "the tools write their depfiles";
  EXPECT_FALSE(Read("temp.txt").empty()) << "a call repeated in main.src is listed";
  // docs/example.md's excerpt of main.asm, the block after "becomes", is what brismond wrote.
  const std::string readme = ReadFileBytes(std::string(QUENOR_SOURCE_DIR) + "/docs/example.md");
  size_t at = readme.find(" becomes\n\n");
  ASSERT_NE(at, std::string::npos);
  std::string excerpt;
  for (size_t line = readme.find('\n', at) + 2; readme.compare(line, 4, "    ") == 0;) {
    size_t end = readme.find('\n', line);
    excerpt += readme.substr(line + 4, end - line - 4) + "\r\n";
    line = end + 1;
  }
  EXPECT_GT(excerpt.size(), 0u);
  EXPECT_NE(Read("main.asm").find(excerpt), std::string::npos) << excerpt;

  RunResult run = Make({"run"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err << Read("dosbox.log");
  const std::string ilb = Read("SPRITES.ILB");
  const std::string debug = Read("debug.dat");
  EXPECT_EQ(Read("OUT.TXT"), SpriteListing(ilb) + kDebugTitle + DebugListing(debug));
  EXPECT_EQ(Read("EXIT.TXT"), "0\r\n");
  EXPECT_NE(run.out.find(Read("OUT.TXT")), std::string::npos) << "make run shows OUT.TXT";
  std::string shown;  // as docs/example.md shows it: a block indented by four blanks
  for (const std::string& line : CrLfLines(Read("OUT.TXT"))) {
    shown += line.empty() ? "\n" : "    " + line + "\n";
  }
  EXPECT_NE(readme.find("\n\n" + shown + "\n"), std::string::npos)
      << "docs/example.md shows the run's output:\n" << shown;

  // The products are those of the example's sources, so the comparison covers every sprite
  // (an empty one among them) and every line of the debug text.
  auto sprites = std::distance(fs::directory_iterator(Path("sprites")), {});
  ASSERT_FALSE(ilb.empty());
  EXPECT_EQ(static_cast<uint8_t>(ilb[0]), sprites);
  EXPECT_EQ(CrLfLines(Read("OUT.TXT")).size(),
            static_cast<size_t>(1 + sprites + 1) + CrLfLines(Read("debug.txt")).size() + 1);

  std::map<std::string, timespec> built = Stamps();
  RunResult again = Make({});
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  for (const std::string& program :
       {ProgramPath("brismond"), ProgramPath("ilbgen"), ProgramPath("dbgdat"), nasm_}) {
    EXPECT_FALSE(Ran(again, program)) << again.out;
  }
  std::map<std::string, timespec> unchanged = Stamps();
  for (const auto& [name, stamp] : built) EXPECT_TRUE(Same(stamp, unchanged[name])) << name;

  AgeEverything();
  built = Stamps();
  Touch("Video.mac");
  RunResult touched = Make({});
  EXPECT_EQ(touched.exit_code, 0) << touched.out << touched.err;
  EXPECT_TRUE(Ran(touched, ProgramPath("brismond"))) << touched.out;
  EXPECT_TRUE(Ran(touched, nasm_)) << touched.out;
  EXPECT_FALSE(Ran(touched, ProgramPath("ilbgen"))) << touched.out;
  EXPECT_FALSE(Ran(touched, ProgramPath("dbgdat"))) << touched.out;
  std::map<std::string, timespec> after = Stamps();
  EXPECT_FALSE(Same(built["main.asm"], after["main.asm"]));
  EXPECT_FALSE(Same(built["PROG.COM"], after["PROG.COM"]));
  EXPECT_TRUE(Same(built["SPRITES.ILB"], after["SPRITES.ILB"]));
  EXPECT_TRUE(Same(built["debug.dat"], after["debug.dat"]));

  ASSERT_EQ(Make({"clean"}).exit_code, 0);
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    left.push_back(fs::relative(entry.path(), dir_).string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, sources_) << "make clean leaves the example as it was";
}

// Each change to the example's sources makes again exactly what depends on it, with the
// tools' dependency files and, for tools without them (DEPFILES=no), without.
TEST_F(DosExampleTest, EachChangeRunsTheToolsThatDependOnIt) {
  enum Action { kTouch, kCreate, kRemove };
  struct Change {
    Action action;
    const char* file;
    std::set<std::string> tools;  // what then runs
  };
  const std::set<std::string> expansion = {"brismond", "nasm"};
  const Change changes[] = {
      {kTouch, "File.mac", expansion},           {kTouch, "messages.inc", expansion},
      {kTouch, "main.src", expansion},           {kTouch, "sprites/ship.spr", {"ilbgen"}},
      {kCreate, "sprites/moon.spr", {"ilbgen"}}, {kRemove, "sprites/moon.spr", {"ilbgen"}},
      {kTouch, "debug.txt", {"dbgdat"}},
  };
  // The products made by make alone, or first by hand without their rules (as the README's
  // first command runs brismond), then by make.
  struct Start {
    const char* depfiles;
    bool by_hand;
  };
  for (const Start& start : {Start{"DEPFILES=yes", false}, Start{"DEPFILES=no", false},
                             Start{"DEPFILES=yes", true}}) {
    const char* depfiles = start.depfiles;
    SCOPED_TRACE(std::string(depfiles) + (start.by_hand ? ", made by hand first" : ""));
    ASSERT_EQ(Make({"clean"}).exit_code, 0);
    if (start.by_hand) {
      ASSERT_EQ(RunIn(dir_, ProgramPath("brismond"), {"main.src"}).exit_code, 0);
      ASSERT_EQ(RunIn(dir_, ProgramPath("ilbgen"), {"sprites/*.spr", "SPRITES.ILB"}).exit_code, 0);
    }
    RunResult build = Make({depfiles});
    ASSERT_EQ(build.exit_code, 0) << build.out << build.err;
    EXPECT_EQ(Exists("main.d"), std::string(depfiles) == "DEPFILES=yes");
    EXPECT_EQ(Exists("SPRITES.d"), std::string(depfiles) == "DEPFILES=yes");
    for (const Change& change : changes) {
      const char* done[] = {"touched", "new", "removed"};
      SCOPED_TRACE(std::string(done[change.action]) + " " + change.file);
      AgeEverything();
      if (change.action == kTouch) Touch(change.file);
      if (change.action == kCreate) Write(change.file, "\x3c");
      if (change.action == kRemove) {
        ASSERT_EQ(unlink(Path(change.file).c_str()), 0);
      }
      RunResult again = Make({depfiles});
      EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
      std::set<std::string> ran;
      for (const char* tool : {"brismond", "ilbgen", "dbgdat"}) {
        if (Ran(again, ProgramPath(tool))) ran.insert(tool);
      }
      if (Ran(again, nasm_)) ran.insert("nasm");
      EXPECT_EQ(ran, change.tools) << again.out;
    }
  }
}

// Products larger than the example's: sprites whose offsets need all five digits, debug
// entries that run across the program's 512-byte reads, with LF, tab and CP866 bytes.
TEST_F(DosExampleTest, LargerProductsAreListedInFull) {
  fs::remove_all(Path("sprites"));
  size_t data = 0;
  for (int k = 0; k < 40; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "sprites/s%02d.spr", k);
    size_t size = static_cast<size_t>(k * 331 % 700);  // 0 for the first
    Write(name, std::string(size, static_cast<char>(k)));
    data += size;
  }
  std::string text;
  for (int k = 0; k < 30; ++k) {
    text += std::string(static_cast<size_t>(k * 53 % 256), static_cast<char>('a' + k % 26));
    text += k % 7 == 3 ? "\n\t\x8F\xE0\xA8" : "";
    text += "\r\n";
  }
  Write("debug.txt", text);

  RunResult run = Make({"run"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err << Read("dosbox.log");
  const std::string ilb = Read("SPRITES.ILB");
  const std::string debug = Read("debug.dat");
  ASSERT_EQ(ilb.size(), 1 + 2 * 40 + data);
  ASSERT_GT(Word(ilb, 1 + 2 * 39), 9999u);
  ASSERT_GT(debug.size(), 3 * 512u);
  EXPECT_EQ(Read("OUT.TXT"), SpriteListing(ilb) + kDebugTitle + DebugListing(debug));
}

// A product that is missing when the program runs: a message on its output, and an exit
// code of its own that make run reports. (make -o keeps make from making it again.)
TEST_F(DosExampleTest, AMissingFileEndsTheProgramWithAMessageAndItsExitCode) {
  struct Case {
    const char* file;
    const char* code;
    const char* message;
  };
  for (const Case& c : {Case{"SPRITES.ILB", "1\r\n", "cannot open SPRITES.ILB\r\n"},
                        Case{"debug.dat", "2\r\n", "cannot open debug.dat\r\n"}}) {
    SCOPED_TRACE(c.file);
    RunResult build = Make({});
    ASSERT_EQ(build.exit_code, 0) << build.out << build.err;
    const std::string sprites = SpriteListing(Read("SPRITES.ILB"));
    ASSERT_EQ(unlink(Path(c.file).c_str()), 0);
    RunResult run = Make({"-o", c.file, "run"});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find(std::string("PROG.COM ended with exit code ") + c.code[0]),
              std::string::npos) << run.err;
    EXPECT_EQ(Read("EXIT.TXT"), c.code);
    bool listed = std::string(c.file) == "debug.dat";
    EXPECT_EQ(Read("OUT.TXT"), (listed ? sprites + kDebugTitle : "") + c.message);
  }
}

}  // namespace
