// Products as a build meets them: the old file or the whole new one, never a mix, never a
// file reached through a link or under a cut name; devices, FIFOs and locked directories.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/process.h"

namespace {

// One product of one program: the inputs it needs, the run that writes it, its bytes then.
struct Kind {
  const char* label;
  const char* program;
  std::vector<std::string> args;
  std::string product;
  std::string expected;
  std::vector<std::string> others;  // further products of the same run, written first
};

const std::string kMacros = "M\r\nmov ax, 1\r\n.\r\nN\r\nmov bx, 2\r\n.\r\nO\r\nmov cx, 3\r\n.\r\n";

std::vector<Kind> Kinds() {
  return {
      {"asm", "brismond", {"main.src"}, "main.asm", "mov ax, 1\r\nnop\r\n", {}},
      {"temp.txt", "brismond", {"three.src"}, "temp.txt", "K.M\r\nK.N\r\nK.O\r\n", {"three.asm"}},
      {"ilb", "ilbgen", {"*.spr", "lib.ilb"}, "lib.ilb", std::string("\x02\x05\x00\x07\x00" "ABC", 8), {}},
      {"debug.dat", "dbgdat", {"in.txt"}, "debug.dat", std::string("x\0yz\0", 5), {}},
      {"depfile", "brismond", {"--depfile=main.d", "main.src"}, "main.d",
       "main.asm: main.src K.mac\nmain.src:\nK.mac:\n", {"main.asm"}},
  };
}

class ProductsTest : public ProgramTest {
 protected:
  // Writes every input of every kind into directory sub ("" is the test directory).
  void WriteInputs(const std::string& sub = "") {
    std::string at = sub.empty() ? "" : sub + "/";
    Write(at + "main.src", "K.M\r\nnop\r\n");
    Write(at + "three.src", "K.M\r\nK.N\r\nK.O\r\n");
    Write(at + "K.mac", kMacros);
    Write(at + "a.spr", "AB");
    Write(at + "b.spr", "C");
    Write(at + "in.txt", "x\r\nyz\r\n");
  }

  // Names in dir left by a run that did not finish: anything the test did not put there.
  std::vector<std::string> Strays(const std::string& dir, const std::vector<std::string>& known) {
    std::vector<std::string> strays;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::string name = entry.path().filename().string();
      bool is_known = false;
      for (const std::string& k : known) is_known = is_known || k == name;
      if (!is_known) strays.push_back(name);
    }
    return strays;
  }

  // The new files of products in dir (".quenor-..."): left by a run or planted.
  std::vector<std::string> NewFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(".quenor-", 0) == 0) found.push_back(name);
    }
    return found;
  }

  // strace's words before the program: children followed, quiet, then more; leak checks
  // of a sanitizer build off, as they cannot run under a tracer.
  std::vector<std::string> StraceWords(const std::vector<std::string>& more) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan && *asan ? std::string(asan) + ":" : std::string();
    std::vector<std::string> words = {"-f", "-qq", "-E", "ASAN_OPTIONS=" + options + "detect_leaks=0"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
  }

  std::vector<std::string> InputNames() {
    return {"main.src", "three.src", "K.mac", "a.spr", "b.spr", "in.txt"};
  }

  // A small tmpfs with these options at the test directory's "disk"; empty when none can
  // be mounted here (no privilege).
  std::string MountDisk(const char* options) {
    std::string disk = Path("disk");
    std::filesystem::create_directories(disk);
    return mount("tmpfs", disk.c_str(), "tmpfs", 0, options) == 0 ? disk : std::string();
  }

  mode_t Mode(const std::string& name) {
    struct stat st;
    return lstat(Path(name).c_str(), &st) == 0 ? st.st_mode : 0;
  }
};

TEST_F(ProductsTest, ALinkIsReplacedAndItsTargetLeftAlone) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.label);
    WriteInputs();
    Write("elsewhere/target", "old");
    std::filesystem::remove(Path(k.product));
    symlink((dir_ + "/elsewhere/target").c_str(), Path(k.product).c_str());
    RunResult r = Run(k.program, k.args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(S_ISREG(Mode(k.product)));
    EXPECT_EQ(Read(k.product), k.expected);
    EXPECT_EQ(Read("elsewhere/target"), "old");

    // A link to nothing: replaced too, and nothing is created where it pointed.
    std::filesystem::remove(Path(k.product));
    symlink((dir_ + "/nowhere/none").c_str(), Path(k.product).c_str());
    r = Run(k.program, k.args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Read(k.product), k.expected);
    EXPECT_FALSE(Exists("nowhere"));
  }
}

TEST_F(ProductsTest, DevicesAndFifosAreWrittenInPlace) {
  std::string why;
  std::string device = NullDevice(dir_, &why);
  if (device.empty()) GTEST_SKIP() << why;
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.label);
    WriteInputs();
    std::filesystem::remove(Path(k.product));
    symlink(device.c_str(), Path(k.product).c_str());
    RunResult r = Run(k.program, k.args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(S_ISLNK(Mode(k.product)));  // the link to the device stays
    struct stat st;
    EXPECT_TRUE(stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) << "the device stays";

    std::filesystem::remove(Path(k.product));
    ASSERT_EQ(mkfifo(Path(k.product).c_str(), 0666), 0);
    std::string got;
    std::thread reader([&] {
      int fd = open(Path(k.product).c_str(), O_RDONLY);
      char buffer[4096];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
      close(fd);
    });
    r = Run(k.program, k.args);
    reader.join();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(got, k.expected);
    EXPECT_TRUE(S_ISFIFO(Mode(k.product)));
    std::filesystem::remove(Path(k.product));
  }
}

TEST_F(ProductsTest, PermissionBitsOfTheOldProductAreKept) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.label);
    WriteInputs();
    Write(k.product, "old");
    chmod(Path(k.product).c_str(), 0640);
    EXPECT_EQ(Run(k.program, k.args).exit_code, 0);
    EXPECT_EQ(Read(k.product), k.expected);
    EXPECT_EQ(Mode(k.product) & 07777, 0640u);

    // A first product: 0666 less the umask.
    for (int mask : {022, 077}) {
      std::filesystem::remove(Path(k.product));
      ChildSetup setup;
      setup.umask_bits = mask;
      EXPECT_EQ(Run(k.program, k.args, "", setup).exit_code, 0);
      EXPECT_EQ(Mode(k.product) & 07777, static_cast<mode_t>(0666 & ~mask));
    }
  }
}

// As an unprivileged user (nobody when the tests run as root): a directory that refuses
// new files, and a sticky one that refuses to let another user's product be replaced.
TEST_F(ProductsTest, DirectoriesThatRefuseNewFilesGetTheProductInPlace) {
  int user = getuid() == 0 ? 65534 : -1;
  chmod(dir_.c_str(), 0755);
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.label);
    std::string locked = dir_ + "/locked";
    std::filesystem::remove_all(locked);
    WriteInputs("locked");
    std::vector<std::string> products = k.others;
    products.push_back(k.product);
    for (const std::string& p : products) {
      Write("locked/" + p, "old");
      chmod((locked + "/" + p).c_str(), 0666);
    }
    chmod(locked.c_str(), 0555);
    ChildSetup setup;
    setup.uid = user;
    RunResult r = RunIn(locked, ProgramPath(k.program), k.args, "", setup);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Read("locked/" + k.product), k.expected);

    // No product yet: access denied at the create, nothing left behind.
    chmod(locked.c_str(), 0755);
    std::filesystem::remove(locked + "/" + k.product);
    chmod(locked.c_str(), 0555);
    r = RunIn(locked, ProgramPath(k.program), k.args, "", setup);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_FALSE(Exists("locked/" + k.product));

    // A sticky directory that anyone may write: another user's product is written over.
    chmod(locked.c_str(), 0755);  // so that it can be emptied for the next kind
    if (user < 0) continue;
    chmod(locked.c_str(), 01777);
    Write("locked/" + k.product, "old");
    chmod((locked + "/" + k.product).c_str(), 0666);
    r = RunIn(locked, ProgramPath(k.program), k.args, "", setup);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Read("locked/" + k.product), k.expected);
    struct stat st;
    ASSERT_EQ(stat((locked + "/" + k.product).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);  // the same file, written in place
    std::vector<std::string> known = InputNames();
    known.insert(known.end(), products.begin(), products.end());
    EXPECT_EQ(Strays(locked, known), std::vector<std::string>());

    // The new file's removal fails (injected): before any product is written over, so
    // every product stays old and the end removes the new file after all.
    std::string strace = FindInPath("strace");
    if (!strace.empty()) {
      for (const std::string& p : products) Write("locked/" + p, "old");
      // The program strace starts runs as the other user too: from where it can reach it.
      std::string copy_dir;
      std::string program = ReachableCopy(ProgramPath(k.program), &copy_dir);
      ASSERT_FALSE(program.empty());
      std::vector<std::string> args = StraceWords(
          {"-o", "/dev/null", "-e", "trace=unlink,unlinkat", "-e",
           "inject=unlink,unlinkat:error=EIO:when=1", program});
      args.insert(args.end(), k.args.begin(), k.args.end());
      r = RunIn(locked, strace, args, "", setup);
      std::filesystem::remove_all(copy_dir);
      EXPECT_EQ(r.exit_code, 162) << r.out;
      for (const std::string& p : products) EXPECT_EQ(Read("locked/" + p), "old") << p;
      EXPECT_EQ(Strays(locked, known), std::vector<std::string>());
    }
    chmod(locked.c_str(), 0755);
  }
  if (user < 0) GTEST_SKIP() << "the sticky directory's part needs root (another user's product)";
}

// An existing product that cannot be opened for writing fails with 5 at the create, as on
// DOS, though a new file beside it could be made: it is neither replaced nor touched.
TEST_F(ProductsTest, AProductThatCannotBeWrittenIsAccessDenied) {
  int user = getuid() == 0 ? 65534 : -1;
  chmod(dir_.c_str(), 0777);
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.label);
    WriteInputs();
    std::vector<std::string> products = k.others;
    products.push_back(k.product);
    for (const std::string& p : products) {
      std::filesystem::remove(Path(p));
      Write(p, "old");
      chmod(Path(p).c_str(), p == k.product ? 0444 : 0666);
    }
    ChildSetup setup;
    setup.uid = user;
    RunResult r = Run(k.program, k.args, "", setup);
    EXPECT_EQ(r.exit_code, 5) << r.out;
    EXPECT_EQ(Read(k.product), "old");
    std::vector<std::string> known = InputNames();
    known.insert(known.end(), products.begin(), products.end());
    EXPECT_EQ(Strays(dir_, known), std::vector<std::string>());
    for (const std::string& p : products) std::filesystem::remove(Path(p));
  }
}

TEST_F(ProductsTest, WithStandardOutputClosedNothingLandsInAProduct) {
  WriteInputs();
  ChildSetup closed;
  closed.close_stdout = true;
  RunResult r = Run("dbgdat", {"in.txt"}, "", closed);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("debug.dat"), std::string("x\0yz\0", 5));
  // A stop whose line cannot be shown still leaves no text in the product.
  r = Run("dbgdat", {"none.txt"}, "", closed);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Read("debug.dat"), std::string("x\0yz\0", 5));
  // brismond cannot show its banner; whatever it does, its product holds no console text.
  r = Run("brismond", {"main.src"}, "", closed);
  EXPECT_TRUE(!Exists("main.asm") || Read("main.asm") == "mov ax, 1\r\nnop\r\n");
}

// Concurrent runs that write one product leave one run's whole product.
TEST_F(ProductsTest, ConcurrentRunsLeaveOneWholeProduct) {
  constexpr int kRuns = 8;
  std::vector<std::string> wanted;
  for (int i = 0; i < kRuns; ++i) {
    std::string text;
    for (int line = 0; line < 20000; ++line) text += "run " + std::to_string(i) + " line\r\n";
    Write("in" + std::to_string(i) + ".txt", text);
    std::string table;
    for (int line = 0; line < 20000; ++line) table += "run " + std::to_string(i) + " line" + '\0';
    wanted.push_back(table);
  }
  for (int round = 0; round < 3; ++round) {
    std::vector<int> pids;
    for (int i = 0; i < kRuns; ++i)
      pids.push_back(StartIn(dir_, ProgramPath("dbgdat"), {"in" + std::to_string(i) + ".txt"}));
    for (int pid : pids) EXPECT_EQ(WaitExit(pid), 0);
    std::string got = Read("debug.dat");
    bool one_of_them = false;
    for (const std::string& w : wanted) one_of_them = one_of_them || got == w;
    EXPECT_TRUE(one_of_them) << "debug.dat is a mix of runs, " << got.size() << " bytes";
  }

  // temp.txt from runs of different sources, and one .asm from runs whose standard input
  // differs: each product must be what one of the runs writes alone.
  Write("K.mac", kMacros);
  Write("calls.src", "#\r\nK.M\r\n");
  std::vector<std::string> alone_temp, alone_asm;
  for (int i = 0; i < kRuns; ++i) {
    std::string source, input;
    for (int n = 0; n < 4000; ++n) source += "K.R" + std::to_string(i) + "x" + std::to_string(n % 2000) + "\r\n";
    for (int n = 0; n < 20000; ++n) input += "run " + std::to_string(i) + " line\r\n";
    Write("s" + std::to_string(i) + ".src", source);
    Write("stdin" + std::to_string(i), input);
    Run("brismond", {"s" + std::to_string(i) + ".src"});
    alone_temp.push_back(Read("temp.txt"));
    EXPECT_EQ(Run("brismond", {"calls.src"}, input).exit_code, 0);
    alone_asm.push_back(Read("calls.asm"));
  }
  std::vector<int> pids;
  for (int i = 0; i < kRuns; ++i) {
    pids.push_back(StartIn(dir_, ProgramPath("brismond"), {"s" + std::to_string(i) + ".src"}));
    pids.push_back(StartIn(dir_, ProgramPath("brismond"), {"calls.src"}, Path("stdin" + std::to_string(i))));
  }
  for (int pid : pids) WaitExit(pid);
  std::string temp = Read("temp.txt"), asm_text = Read("calls.asm");
  bool temp_whole = false, asm_whole = false;
  for (int i = 0; i < kRuns; ++i) {
    temp_whole = temp_whole || temp == alone_temp[i];
    asm_whole = asm_whole || asm_text == alone_asm[i];
  }
  EXPECT_TRUE(temp_whole) << "temp.txt is a mix of runs";
  EXPECT_TRUE(asm_whole) << "calls.asm is a mix of runs";
}

// Signals during a large write: the old product or the whole new one, never a mix; after
// SIGTERM and the break no new file is left behind.
TEST_F(ProductsTest, SignalsDuringALargeWriteLeaveOldOrNew) {
  std::string source;
  for (int i = 0; i < 60000; ++i) source += "        mov ax, " + std::to_string(i) + " ; a plain line of some length\r\n";
  Write("big.src", source);
  Write("big.txt", source);
  std::string table;
  for (size_t at = 0; at < source.size();) {
    size_t cr = source.find('\r', at);
    table += source.substr(at, cr - at) + '\0';
    at = cr + 2;
  }
  struct Case {
    const char* program;
    const char* arg;
    const char* product;
    std::string expected;
  };
  const Case cases[] = {{"brismond", "big.src", "big.asm", source},
                        {"dbgdat", "big.txt", "debug.dat", table}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    ASSERT_EQ(WaitExit(StartIn(dir_, ProgramPath(c.program), {c.arg})), 0);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    long run_us = (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000;
    ASSERT_EQ(Read(c.product), c.expected);
    int outcomes[2] = {0, 0};  // runs that left the old product, and the new one
    for (int sig : {SIGTERM, SIGINT, SIGKILL, SIGHUP}) {
      for (int step = 0; step < 8; ++step) {
        Write(c.product, "old");
        int pid = StartIn(dir_, ProgramPath(c.program), {c.arg});
        usleep(static_cast<useconds_t>(run_us * step / 6));
        kill(pid, sig);
        int code = WaitExit(pid);
        std::string got = Read(c.product);
        EXPECT_TRUE(got == "old" || got == c.expected)
            << "signal " << sig << " step " << step << ": " << got.size() << " bytes";
        // A break ends with 255; before the program has set up its handlers (the first
        // steps) the signal ends it by itself, which leaves nothing either.
        if (code != 0 && !(sig == SIGINT && code == 255)) {
          EXPECT_EQ(code, 128 + sig) << sig;
        }
        outcomes[got == "old" ? 0 : 1]++;
        std::vector<std::string> strays =
            Strays(dir_, {"big.src", "big.txt", "big.asm", "debug.dat"});
        if (sig != SIGKILL) {
          EXPECT_EQ(strays, std::vector<std::string>()) << "signal " << sig;
        }
        for (const std::string& s : strays) std::filesystem::remove(Path(s));
      }
    }
    std::printf("%s: %d runs left the old product, %d the new one\n", c.program, outcomes[0], outcomes[1]);
  }
}

// Names are never cut: a name that passes 255 bytes is a path that does not exist, and the
// file its first 255 bytes would name is neither read nor touched.
TEST_F(ProductsTest, NamesPastTheDosLengthOpenNothing) {
  // A directory path that makes the names below pass 255 bytes where wanted.
  std::string deep = std::string(100, 'd') + "/" + std::string(100, 'e');
  std::filesystem::create_directories(Path(deep));
  std::string base = deep + "/";  // 202 bytes
  auto name_of = [&](size_t length, char fill) { return base + std::string(length - base.size(), fill); };

  std::string fits = name_of(251, 's') + ".src";  // 255 bytes, and so is its output name
  Write(fits, "nop\r\n");
  RunResult r = Run("brismond", {fits});
  EXPECT_EQ(r.exit_code, 0) << r.out;

  // The 256-byte argument whose first 255 bytes are that very file.
  std::string too_long = fits + "x";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {{"brismond", {too_long}, 3},
                        {"dbgdat", {too_long}, 3},
                        {"ilbgen", {"*.spr", too_long}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    RunResult run = Run(c.program, c.args);
    EXPECT_EQ(run.exit_code, c.code) << run.out;
    EXPECT_TRUE(run.out.find("Runtime error 003") != std::string::npos) << run.out;
    EXPECT_EQ(Read(fits), "nop\r\n");
  }
  // A mask that passes 255 bytes matches nothing.
  Write(deep + "/a.spr", "AB");
  r = Run("ilbgen", {base + std::string(54, '?') + ".spr", "lib.ilb"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("lib.ilb"), std::string(1, '\0'));

  // An output name that would pass 255 bytes: error 3 at the create; the file that the
  // first 255 bytes of the output name would reach keeps its bytes.
  std::string source = name_of(254, 'o');  // no "." in its last part: output = source + "asm"
  Write(source, "nop\r\n");
  Write(source + "a", "keep");
  r = Run("brismond", {source});
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_EQ(Read(source + "a"), "keep");

  // A library path that would pass 255 bytes is absent beside the source: neither that
  // file nor the one its first 255 bytes would name is read.
  std::string object(50, 'Q');
  std::string caller = name_of(220, 'c');
  Write(caller, object + ".M\r\n");
  Write(base + object + ".mac", "M\r\nwrong\r\n.\r\n");  // 256 bytes
  Write(base + object + ".ma", "M\r\nwrong\r\n.\r\n");   // its first 255
  r = Run("brismond", {caller});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find(object + ".M\r\n"), std::string::npos) << r.out;
}

TEST_F(ProductsTest, OutputNameTakesTheExtensionOfTheLastPartOnly) {
  Write("v1.2/boot", "nop\r\n");
  EXPECT_EQ(Run("brismond", {"v1.2/boot"}).exit_code, 0);
  EXPECT_EQ(Read("v1.2/bootasm"), "nop\r\n");
  EXPECT_FALSE(Exists("v1.asm"));
  Write("a.b/C.D", "nop\r\n");
  EXPECT_EQ(Run("brismond", {"a.b\\C.D"}).exit_code, 0);
  EXPECT_EQ(Read("a.b/C.asm"), "nop\r\n");
}

// Standard input is one stream: a second "#" reading goes on where the first stopped, and
// gets nothing once a Ctrl-Z (never consumed) or the end of input ended a reading, even
// when more input arrives later.
TEST_F(ProductsTest, StandardInputIsOneStream) {
  Write("K.mac", kMacros);
  Write("main.src", "#\r\n#\r\nK.M\r\n");
  struct Case {
    std::string first, later;  // input now, and after the first reading has ended
    std::string output;
  };
  const Case cases[] = {
      {"A\r\nB\r\n", "", "mov ax, 1\r\nA\r\nB\r\n"},
      {"A\r\n\x1a", "B\r\n", "mov ax, 1\r\nA\r\n"},
      {"A\x1a" "B\r\n", "C\r\n", "mov ax, 1\r\nA\r\n"},
  };
  ASSERT_EQ(mkfifo(Path("input").c_str(), 0666), 0);
  signal(SIGPIPE, SIG_IGN);  // the later input may find brismond gone, as it should
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::filesystem::remove(Path("main.asm"));
    int pid = StartIn(dir_, ProgramPath("brismond"), {"main.src"}, Path("input"));
    int fd = open(Path("input").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, c.first.data(), c.first.size()), static_cast<ssize_t>(c.first.size()));
    usleep(200 * 1000);
    if (!c.later.empty()) write(fd, c.later.data(), c.later.size());
    close(fd);
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_EQ(Read("main.asm"), c.output);
  }
}

// A break while blocked in an open (a FIFO that nobody writes) ends with 255.
TEST_F(ProductsTest, BreakWhileBlockedInAnOpenEndsWith255) {
  ASSERT_EQ(mkfifo(Path("pipe.src").c_str(), 0666), 0);
  Write("main.src", "#pipe.src\r\nK.M\r\n");
  Write("K.mac", kMacros);
  struct Case {
    const char* program;
    const char* arg;
  };
  for (const Case& c : {Case{"brismond", "pipe.src"}, Case{"brismond", "main.src"},
                        Case{"dbgdat", "pipe.src"}}) {
    SCOPED_TRACE(c.program + std::string(" ") + c.arg);
    int pid = StartIn(dir_, ProgramPath(c.program), {c.arg});
    usleep(200 * 1000);
    kill(pid, SIGINT);
    EXPECT_EQ(WaitExit(pid), 255);
  }
}

// A full disk: the write fails with 101 and the old product stays as it was.
// A hangup that whoever started the run ignores (nohup) stays ignored: the run goes on.
// Any other end by a signal does the end work: no new file is left.
TEST_F(ProductsTest, SignalsWhileBlockedInAnOpen) {
  ASSERT_EQ(mkfifo(Path("pipe.txt").c_str(), 0666), 0);
  Write("debug.dat", "old");
  struct Case {
    int signal_number;
    bool ignored;  // by the parent, before the run starts
    int exit_code;
  };
  for (const Case& c : {Case{SIGHUP, true, 0}, Case{SIGHUP, false, 128 + SIGHUP},
                        Case{SIGUSR1, false, 128 + SIGUSR1}, Case{SIGALRM, false, 128 + SIGALRM}}) {
    SCOPED_TRACE(std::string(strsignal(c.signal_number)) + (c.ignored ? ", ignored" : ""));
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = c.ignored ? SIG_IGN : SIG_DFL;
    sigaction(c.signal_number, &ignore, &before);
    int pid = StartIn(dir_, ProgramPath("dbgdat"), {"pipe.txt"});
    sigaction(c.signal_number, &before, nullptr);
    int writer = open(Path("pipe.txt").c_str(), O_WRONLY);  // the run has opened it
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "new\r\n", 5), 5);
    usleep(100 * 1000);
    kill(pid, c.signal_number);
    usleep(100 * 1000);
    close(writer);
    EXPECT_EQ(WaitExit(pid), c.exit_code);
    EXPECT_EQ(Read("debug.dat"), c.exit_code == 0 ? std::string("new\0", 4) : "old");
    EXPECT_EQ(Strays(dir_, {"pipe.txt", "debug.dat"}), std::vector<std::string>());
    Write("debug.dat", "old");
  }
}

// Products large enough to pass a few KB, and the inputs that give them, in directory sub.
struct LargeCase {
  const char* program;
  std::vector<std::string> args;
  const char* product;
};

const LargeCase kLargeCases[] = {{"brismond", {"calls.src"}, "temp.txt"},
                                 {"brismond", {"main.src"}, "main.asm"},
                                 {"ilbgen", {"*.spr", "lib.ilb"}, "lib.ilb"},
                                 {"dbgdat", {"in.txt"}, "debug.dat"}};

const std::vector<std::string> kLargeNames = {"calls.src", "main.src", "K.mac",   "in.txt",
                                              "a.spr",     "b.spr",    "temp.txt", "main.asm",
                                              "lib.ilb",   "debug.dat"};

void WriteLargeInputs(const std::string& dir) {
  std::string calls, plain;
  for (int i = 0; i < 4000; ++i) calls += "K.R" + std::to_string(i % 2000) + "\r\n";  // a long temp.txt
  for (int i = 0; i < 4000; ++i) plain += "        mov ax, " + std::to_string(i) + "\r\n";
  WriteFileBytes(dir + "/calls.src", calls);
  WriteFileBytes(dir + "/main.src", "K.M\r\n" + plain);
  WriteFileBytes(dir + "/K.mac", kMacros);
  WriteFileBytes(dir + "/in.txt", plain);
  std::string sprite(8000, 'S');
  WriteFileBytes(dir + "/a.spr", sprite);
  WriteFileBytes(dir + "/b.spr", sprite);
}

TEST_F(ProductsTest, AFullDiskKeepsTheOldProduct) {
  std::string disk = MountDisk("size=256k");
  if (disk.empty()) GTEST_SKIP() << "no small file system can be mounted here";
  WriteLargeInputs(disk);
  for (const LargeCase& c : kLargeCases) {
    SCOPED_TRACE(c.product);
    Write(std::string("disk/") + c.product, "old");
    // Fill the disk so that only a few KB are left.
    std::string filler = disk + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {}
    close(fd);
    truncate(filler.c_str(), std::filesystem::file_size(filler) - 8192);
    RunResult r = RunIn(disk, ProgramPath(c.program), c.args);
    EXPECT_EQ(r.exit_code, 101) << r.out;
    EXPECT_EQ(Read(std::string("disk/") + c.product), "old");
    std::filesystem::remove(filler);
    EXPECT_EQ(Strays(disk, kLargeNames), std::vector<std::string>());
  }
  umount(disk.c_str());
}

// A file system with no free inode: the new file cannot be made, and the product is not
// written in place instead (that is kept for a directory that refuses new files).
TEST_F(ProductsTest, NoFreeInodeKeepsTheOldProduct) {
  std::string disk = MountDisk("size=1m,nr_inodes=32");
  if (disk.empty()) GTEST_SKIP() << "no small file system can be mounted here";
  WriteLargeInputs(disk);
  for (const LargeCase& c : kLargeCases) Write(std::string("disk/") + c.product, "old");
  for (int i = 0;; ++i) {  // take every inode that is left
    int fd = open((disk + "/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) break;
    close(fd);
  }
  for (const LargeCase& c : kLargeCases) {
    SCOPED_TRACE(c.product);
    RunResult r = RunIn(disk, ProgramPath(c.program), c.args);
    EXPECT_EQ(r.exit_code, 101) << r.out;
    EXPECT_EQ(Read(std::string("disk/") + c.product), "old");
  }
  umount(disk.c_str());
}

// A file-size limit (a build sandbox's ulimit -f) ends the run by SIGXFSZ, or, with that
// signal ignored, makes the write come up short (101); either way the old product stays.
TEST_F(ProductsTest, AFileSizeLimitKeepsTheOldProduct) {
  WriteLargeInputs(dir_);
  for (bool ignored : {false, true}) {
    for (const LargeCase& c : kLargeCases) {
      SCOPED_TRACE(std::string(c.product) + (ignored ? ", SIGXFSZ ignored" : ""));
      Write(c.product, "old");
      ChildSetup setup;
      setup.file_size_limit = 4096;
      setup.ignore_file_size_signal = ignored;
      RunResult r = Run(c.program, c.args, "", setup);
      EXPECT_EQ(r.exit_code, ignored ? 101 : 128 + SIGXFSZ) << r.out;
      EXPECT_EQ(Read(c.product), "old");
      EXPECT_EQ(Strays(dir_, kLargeNames), std::vector<std::string>());
    }
  }
}

// A link planted in a shared directory (sticky, anyone or a group may write) by another
// user: the run may not replace it, and writing in place never follows it to a regular
// file, nor to anything when neither the runner nor the directory's owner made it. The
// run stops with 5; the link and its target stay as they were.
TEST_F(ProductsTest, PlantedLinksInSharedDirectoriesAreNeverFollowed) {
  if (getuid() != 0) GTEST_SKIP() << "needs root: three users own the directory, the link and the run";
  std::string why;
  std::string device = NullDevice(dir_, &why);  // never the machine's /dev/null
  if (device.empty()) GTEST_SKIP() << why;
  const int victim = 65534, planter = 65533;
  chmod(dir_.c_str(), 0755);
  struct Shared {
    const char* label;
    mode_t mode;
  };
  struct Planted {
    const char* label;
    int owner;           // of the link
    bool to_device;      // else to the victim's own regular file
  };
  const Shared shared[] = {{"sticky 1777", 01777}, {"group-shared 3770", 03770}};
  // The shared room d, new: the inputs and the product's other files ("old"), all the
  // victim's.
  auto MakeRoom = [&](const Shared& d, const auto& k) {
    std::string room = dir_ + "/shared";
    std::filesystem::remove_all(room);
    WriteInputs("shared");
    for (const std::string& other : k.others) Write("shared/" + other, "old");
    chown(room.c_str(), 0, static_cast<gid_t>(victim));
    chmod(room.c_str(), d.mode);
    for (const auto& entry : std::filesystem::directory_iterator(room))
      lchown(entry.path().c_str(), static_cast<uid_t>(victim), static_cast<gid_t>(victim));
    return room;
  };
  // The product's other files as they were, and no file in the room but the known ones.
  auto ExpectRoomKept = [&](const std::string& room, const auto& k) {
    for (const std::string& other : k.others) EXPECT_EQ(Read("shared/" + other), "old");
    std::vector<std::string> known = InputNames();
    known.insert(known.end(), k.others.begin(), k.others.end());
    known.push_back(k.product);
    EXPECT_EQ(Strays(room, known), std::vector<std::string>());
  };
  const Planted planted[] = {{"by the directory's owner, to a file", 0, false},
                             {"by another user, to a file", planter, false},
                             {"by another user, to a device", planter, true}};
  for (const Shared& d : shared) {
    for (const Planted& p : planted) {
      for (const Kind& k : Kinds()) {
        SCOPED_TRACE(std::string(d.label) + ", " + p.label + ": " + k.label);
        std::string room = MakeRoom(d, k);
        Write("precious", "precious");
        chown(Path("precious").c_str(), static_cast<uid_t>(victim), static_cast<gid_t>(victim));
        std::string target = p.to_device ? device : Path("precious");
        std::string link = room + "/" + k.product;
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        lchown(link.c_str(), static_cast<uid_t>(p.owner), static_cast<gid_t>(p.owner));
        ChildSetup setup;
        setup.uid = victim;
        RunResult r = RunIn(room, ProgramPath(k.program), k.args, "", setup);
        EXPECT_EQ(r.exit_code, 5) << r.out;
        EXPECT_TRUE(S_ISLNK(Mode("shared/" + k.product)));
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), target);
        EXPECT_EQ(Read("precious"), "precious");
        ExpectRoomKept(room, k);
      }
    }
  }
  // A FIFO that another user made there under a product's name: its reader (here this
  // test, waiting) would take the product. Refused as such a link is.
  for (const Shared& d : shared) {
    for (const Kind& k : Kinds()) {
      SCOPED_TRACE(std::string(d.label) + ", a FIFO by another user: " + k.label);
      std::string room = MakeRoom(d, k);
      std::string fifo = room + "/" + k.product;
      ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
      chmod(fifo.c_str(), 0666);
      lchown(fifo.c_str(), static_cast<uid_t>(planter), static_cast<gid_t>(planter));
      int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      ChildSetup setup;
      setup.uid = victim;
      RunResult r = RunIn(room, ProgramPath(k.program), k.args, "", setup);
      char taken[64];
      ssize_t got = read(reader, taken, sizeof taken);
      close(reader);
      EXPECT_EQ(r.exit_code, 5) << r.out;
      EXPECT_LE(got, 0) << "the FIFO's reader took bytes";
      EXPECT_TRUE(S_ISFIFO(Mode("shared/" + k.product)));
      ExpectRoomKept(room, k);
    }
  }
  // The runner's own link there is replaced as anywhere, its target left alone.
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(std::string("own link: ") + k.label);
    std::string room = dir_ + "/shared";
    std::filesystem::remove_all(room);
    WriteInputs("shared");
    chmod(room.c_str(), 01777);
    std::string link = room + "/" + k.product;
    ASSERT_EQ(symlink(Path("precious").c_str(), link.c_str()), 0);
    lchown(link.c_str(), static_cast<uid_t>(victim), static_cast<gid_t>(victim));
    ChildSetup setup;
    setup.uid = victim;
    RunResult r = RunIn(room, ProgramPath(k.program), k.args, "", setup);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Read("shared/" + k.product), k.expected);
    EXPECT_EQ(Read("precious"), "precious");
  }
}

// A directory that takes no new files: a product that is a link to a regular file is not
// written through the link (5, both left alone); a link to a device still is.
TEST_F(ProductsTest, InPlaceWritingNeverFollowsALinkToAFile) {
  int user = getuid() == 0 ? 65534 : -1;
  chmod(dir_.c_str(), 0755);
  std::string why;
  std::string device = NullDevice(dir_, &why);  // never the machine's /dev/null
  for (const Kind& k : Kinds()) {
    for (bool to_device : {false, true}) {
      if (to_device && device.empty()) continue;
      SCOPED_TRACE(std::string(k.label) + (to_device ? ", link to a device" : ", link to a file"));
      std::string locked = dir_ + "/locked";
      chmod(locked.c_str(), 0755);
      std::filesystem::remove_all(locked);
      WriteInputs("locked");
      for (const std::string& other : k.others) {
        Write("locked/" + other, "old");
        chmod((locked + "/" + other).c_str(), 0666);
      }
      Write("target", "precious");
      chmod(Path("target").c_str(), 0666);
      std::string target = to_device ? device : Path("target");
      ASSERT_EQ(symlink(target.c_str(), (locked + "/" + k.product).c_str()), 0);
      chmod(locked.c_str(), 0555);
      ChildSetup setup;
      setup.uid = user;
      RunResult r = RunIn(locked, ProgramPath(k.program), k.args, "", setup);
      EXPECT_EQ(r.exit_code, to_device ? 0 : 5) << r.out;
      EXPECT_TRUE(S_ISLNK(Mode("locked/" + k.product)));
      EXPECT_EQ(Read("target"), "precious");
    }
  }
  chmod((dir_ + "/locked").c_str(), 0755);
  if (device.empty()) GTEST_SKIP() << "the links to a device: " << why;
}

// The check of what an existing product is fails (an input/output error injected into
// each call of the run that looks at a file, in turn): the run may end with an error
// (162), but a device, or a link to one, is never replaced by a regular file.
TEST_F(ProductsTest, AProductWhoseKindCannotBeLearnedIsNeverReplaced) {
  std::string strace = FindInPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  WriteInputs();
  if (Run("dbgdat", {"in.txt"}).exit_code != 0 ||
      RunIn(dir_, strace, StraceWords({"-o", "/dev/null", ProgramPath("dbgdat"), "in.txt"}))
              .exit_code != 0)
    GTEST_SKIP() << "strace cannot trace here (no ptrace permission)";
  struct Product {
    const char* label;
    bool device;  // a character device made here (root only), else a link to a null device
  };
  std::string why;
  std::string device = NullDevice(dir_, &why);  // never the machine's /dev/null
  if (device.empty()) GTEST_SKIP() << why;
  std::vector<Product> products = {{"link to a null device", false}};
  if (getuid() == 0) products.push_back({"character device", true});
  for (const Kind& k : Kinds()) {
    for (const Product& p : products) {
      SCOPED_TRACE(std::string(k.label) + ", " + p.label);
      // Every call of the kind the run makes, counted on a run without a fault.
      std::filesystem::remove(Path(k.product));
      ASSERT_EQ(symlink(device.c_str(), Path(k.product).c_str()), 0);
      std::vector<std::string> counting =
          StraceWords({"-e", "trace=%%stat", "-o", Path("stat calls"), ProgramPath(k.program)});
      counting.insert(counting.end(), k.args.begin(), k.args.end());
      RunIn(dir_, strace, counting);
      std::string calls_seen = Read("stat calls");
      std::filesystem::remove(Path("stat calls"));
      int calls = static_cast<int>(std::count(calls_seen.begin(), calls_seen.end(), '\n'));
      int stops = 0;
      for (int n = 1; n <= calls; ++n) {
        std::filesystem::remove(Path(k.product));
        if (p.device)
          ASSERT_EQ(mknod(Path(k.product).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else
          ASSERT_EQ(symlink(device.c_str(), Path(k.product).c_str()), 0);
        std::vector<std::string> args = StraceWords(
            {"-o", "/dev/null", "-e", "inject=%%stat:error=EIO:when=" + std::to_string(n),
             ProgramPath(k.program)});
        args.insert(args.end(), k.args.begin(), k.args.end());
        RunResult r = RunIn(dir_, strace, args);
        mode_t mode = Mode(k.product);
        EXPECT_TRUE(p.device ? S_ISCHR(mode) : S_ISLNK(mode)) << "call " << n << ": " << r.out;
        // 127: the system's loader could not start the program (its own look at a library).
        EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 162 || r.exit_code == 127)
            << "call " << n << ": " << r.exit_code << " " << r.out;
        stops += r.exit_code == 162;
      }
      EXPECT_GT(stops, 0) << "no injected failure was reported";
      std::filesystem::remove(Path(k.product));
      EXPECT_EQ(NewFiles(dir_), std::vector<std::string>());
    }
  }
}

// New-file names made ahead for the run's process id (".quenor-PID-0.new" to "-99.new")
// do not stop it: another name is taken, and the planted files are left as they were.
TEST_F(ProductsTest, PlantedNewFileNamesArePassedOver) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.label);
    WriteInputs();
    std::filesystem::remove(Path(k.product));
    // The shell plants the names for its own process id, then becomes the program.
    std::string script = "i=0; while [ $i -lt 100 ]; do printf planted > .quenor-$$-$i.new; "
                         "i=$((i+1)); done; exec \"$0\" \"$@\"";
    std::vector<std::string> args = {"-c", script, ProgramPath(k.program)};
    args.insert(args.end(), k.args.begin(), k.args.end());
    RunResult r = RunIn(dir_, "/bin/sh", args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Read(k.product), k.expected);
    int unchanged = 0;
    for (const std::string& name : NewFiles(dir_)) {
      EXPECT_EQ(Read(name), "planted") << name;
      unchanged += Read(name) == "planted";
      std::filesystem::remove(Path(name));
    }
    EXPECT_EQ(unchanged, 100);
  }
}

// Names that do not exist as written are matched by case against their directory's
// listing: a run lists each directory once however many names it looks up there (a source
// naming 300 libraries by another case in a folder of 300 entries, beside 300 more).
TEST_F(ProductsTest, NamesMatchedByCaseListEachDirectoryOnce) {
  std::string strace = FindInPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  constexpr int kLibraries = 300;
  std::string source, expected;
  for (int i = 0; i < kLibraries; ++i) {
    Write("lib/q" + std::to_string(i) + ".mac", "M\r\nmov ax, " + std::to_string(i) + "\r\n.\r\n");
    Write("lib/other" + std::to_string(i), "");
    source += " LIB/Q" + std::to_string(i) + ".M\r\n";
    expected += "mov ax, " + std::to_string(i) + "\r\n";
  }
  Write("main.src", source);
  RunResult r = RunIn(dir_, strace, StraceWords({"-e", "trace=openat,open", "-o", Path("trace"),
                                                 ProgramPath("brismond"), "main.src"}));
  if (!Exists("trace")) GTEST_SKIP() << "strace cannot trace here (no ptrace permission)";
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("main.asm"), expected);
  std::string trace = Read("trace");
  int listings = 0;
  for (size_t at = trace.find("O_DIRECTORY"); at != std::string::npos;
       at = trace.find("O_DIRECTORY", at + 1))
    ++listings;
  EXPECT_LE(listings, 4) << "directories listed again for each name";
}

}  // namespace
