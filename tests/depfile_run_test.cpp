// Dependency files written by brismond and ilbgen: every file the run read, as opened,
// escaped for make; written only by a run that wrote its product.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

class DepfileRunTest : public ProgramTest {
 protected:
  // A copy of brismond in bin/ of the test's directory, so that a library beside the
  // program can be put there.
  std::string CopyBrismond() {
    std::filesystem::create_directories(Path("bin"));
    std::filesystem::copy_file(ProgramPath("brismond"), Path("bin/brismond"));
    return Path("bin/brismond");
  }
};

TEST_F(DepfileRunTest, BrismondNamesSourceIncludesAndLibrariesWhereverFound) {
  std::string brismond = CopyBrismond();
  Write("main.src", "#SUB\\Strings.INC\r\n        Video.Print(hello)\r\n#my file.inc\r\n"
                    "        Keyb.Wait\r\n#SUB\\Strings.INC\r\n");
  Write("sub/strings.inc", "hello 1:byte\r\n");
  Write("my file.inc", "; nothing\r\n");
  Write("Video.mac", "Print(0)\r\n        mov dx, @1\r\n.\r\n");
  Write("bin/Keyb.mac", "Wait\r\n        int 16h\r\n.\r\n");
  RunResult r = RunIn(dir_, brismond, {"--depfile=main.d", "main.src"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_TRUE(Exists("main.asm"));
  std::string bin = std::filesystem::canonical(Path("bin")).string();
  EXPECT_EQ(Read("main.d"),
            "main.asm: main.src sub/strings.inc Video.mac my\\ file.inc " + bin + "/Keyb.mac\n"
            "main.src:\n"
            "sub/strings.inc:\n"
            "Video.mac:\n"
            "my\\ file.inc:\n" + bin + "/Keyb.mac:\n");
}

TEST_F(DepfileRunTest, TargetIsTheOutputNameAsWrittenWithSlashes) {
  Write("src/Main.src", "        nop\r\n");
  // A depfile in a directory that does not exist: the run-time error stop, before the .asm
  // is put in place.
  RunResult r = Run("brismond", {"src\\Main.src", "--depfile=out\\main.d"});
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_FALSE(Exists("src/Main.asm"));
  std::filesystem::create_directory(Path("out"));
  r = Run("brismond", {"src\\Main.src", "--depfile=out\\main.d"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("out/main.d"), "src/Main.asm: src/Main.src\nsrc/Main.src:\n");
}

TEST_F(DepfileRunTest, FailedRunsLeaveAnOldDepfileAsItWas) {
  struct Case {
    const char* label;
    const char* source;
    int exit_code;
  };
  const Case cases[] = {
      {"unresolved call", "        Video.Nothing\r\n", 1},
      {"missing include", "#none.inc\r\n", 1},
      {"missing library", "        Gone.Away\r\n", 1},
  };
  Write("Video.mac", "Print(0)\r\n        nop\r\n.\r\n");
  for (const Case& c : cases) {
    Write("main.src", c.source);
    Write("main.d", "old rule\n");
    RunResult r = Run("brismond", {"main.src", "--depfile=main.d"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.label << r.out;
    EXPECT_EQ(Read("main.d"), "old rule\n") << c.label;
  }
  RunResult r = Run("brismond", {"none.src", "--depfile=main.d"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Read("main.d"), "old rule\n");

  Write("big.spr", std::string(16384, 'x'));
  r = Run("ilbgen", {"--depfile=main.d", "*.spr", "lib.ilb"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Read("main.d"), "old rule\n");
  r = Run("ilbgen", {"--depfile=main.d", "*.spr", "nodir/lib.ilb"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(Read("main.d"), "old rule\n");
}

TEST_F(DepfileRunTest, IlbgenNamesTheGatheredSpritesButNotItsOwnLibrary) {
  Write("spr/b.SPR", "B");
  Write("spr/A$1.spr", "A");
  Write("spr/lib.spr", "old library");
  RunResult r = Run("ilbgen", {"SPR\\*.spr", "spr\\lib.spr", "--depfile=lib.d"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("lib.d"),
            "spr/lib.spr: spr/A$$1.spr spr/b.SPR\nspr/A$$1.spr:\nspr/b.SPR:\n");
  Write("empty/.keep", "");
  r = Run("ilbgen", {"empty/*.spr", "none.ilb", "--depfile=none.d"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("none.d"), "none.ilb:\n");
  // Usage shown for one argument: no library, so no depfile.
  r = Run("ilbgen", {"*.spr", "--depfile=usage.d"});
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_FALSE(Exists("usage.d"));
}

// A dependency file named as the product would be replaced by it, and the run succeed
// without one: a usage error, before anything is read or written.
TEST_F(DepfileRunTest, ADepfileNamedAsTheProductIsAUsageError) {
  Write("t.src", "        nop\r\n");
  Write("a.spr", "A");
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* product;
  } cases[] = {
      {"brismond", {"--depfile=t.asm", "t.src"}, "t.asm"},
      {"brismond", {"--depfile=./out.asm", "--output=out.asm", "t.src"}, "out.asm"},
      {"ilbgen", {"--depfile=lib.ilb", "*.spr", "lib.ilb"}, "lib.ilb"},
  };
  for (const Case& c : cases) {
    Write(c.product, "old");
    RunResult r = Run(c.program, c.args);
    EXPECT_EQ(r.exit_code, 64) << c.program << " " << c.args[0] << r.out;
    EXPECT_NE(r.err.find("--depfile names the product itself"), std::string::npos) << r.err;
    EXPECT_EQ(Read(c.product), "old") << c.program << " " << c.args[0];
  }
}

TEST_F(DepfileRunTest, BrismondReadingItsOwnProductDoesNotDependOnIt) {
  Write("self.asm", "        nop\r\n");
  RunResult r = Run("brismond", {"SELF.asm", "--depfile=self.d"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("self.d"), "SELF.asm:\n");
}

// A run that fails writing its depfile leaves the old product and the old depfile: the
// depfile is put in place before the product is.
TEST_F(DepfileRunTest, AFailedDepfileLeavesTheOldProductAndTheOldDepfile) {
  Write("main.src", "        Video.Print\r\n");
  Write("Video.mac", "Print\r\n        nop\r\n.\r\n");
  Write("a.spr", "A");
  std::filesystem::create_directory(Path("dir.d"));
  bool disk = false;
  std::filesystem::create_directory(Path("disk"));
  if (getuid() == 0 && mount("tmpfs", Path("disk").c_str(), "tmpfs", 0, "size=64k") == 0) {
    disk = true;
    Write("disk/main.d", "old rule\n");
    int fd = open(Path("disk/filler").c_str(), O_WRONLY | O_CREAT, 0666);
    std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {}
    close(fd);
  }
  struct Program {
    const char* name;
    std::vector<std::string> args;
    const char* product;
  };
  const Program programs[] = {{"brismond", {"main.src"}, "main.asm"},
                              {"ilbgen", {"*.spr", "lib.ilb"}, "lib.ilb"}};
  struct Failure {
    const char* label;
    std::string depfile;
    int exit_code;
  };
  std::vector<Failure> failures = {
      {"a name past 255 bytes", std::string(256, 'd'), 3},
      {"a directory that does not exist", "nodir/main.d", 3},
      {"a directory", "dir.d", 5},
  };
  if (disk) failures.push_back({"a full disk", "disk/main.d", 101});
  for (const Program& p : programs) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(std::string(p.name) + ": " + f.label);
      Write(p.product, "old");
      std::vector<std::string> args = {"--depfile=" + f.depfile};
      args.insert(args.end(), p.args.begin(), p.args.end());
      RunResult r = Run(p.name, args);
      EXPECT_EQ(r.exit_code, f.exit_code) << r.out;
      EXPECT_EQ(Read(p.product), "old");
      if (disk) {
        EXPECT_EQ(Read("disk/main.d"), "old rule\n");
      }
      for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_NE(entry.path().filename().string().rfind(".quenor-", 0), 0u) << entry.path();
    }
  }
  if (disk) umount(Path("disk").c_str());
  if (!disk) GTEST_SKIP() << "the full-disk case needs root (a small file system is mounted)";
}

// A name make or ninja cannot read in any spelling (a line feed, ";", "=", and the bytes
// ninja ends a name at) is refused: exit 73, a line on standard error naming it, the old
// product and depfile kept.
TEST_F(DepfileRunTest, NamesMakeOrNinjaCannotReadAreRefused) {
  struct Case {
    const char* label;
    const char* program;
    std::string name;  // an include file (brismond) or a sprite (ilbgen) of that name
    std::string shown;
  };
  const Case cases[] = {
      {"line feed", "brismond", "x\ny.inc", "x\\x0Ay.inc"},
      {"equals sign", "brismond", "a=b.inc", "a=b.inc"},
      {"bar", "brismond", "a|b.inc", "a|b.inc"},
      {"ampersand", "brismond", "a&b.inc", "a&b.inc"},
      {"quote", "brismond", "it's.inc", "it's.inc"},
      {"tab", "brismond", "a\tb.inc", "a\\x09b.inc"},
      {"sprite with a semicolon", "ilbgen", "s;1.spr", "s;1.spr"},
      {"sprite with a line feed", "ilbgen", "s\n2.spr", "s\\x0A2.spr"},
      {"backslash at the end", "ilbgen", "s3.spr\\", "s3.spr\\"},
      {"backslash before a colon", "ilbgen", "s\\:4.spr", "s\\:4.spr"},
      {"backslash before a hash", "ilbgen", "s\\#5.spr", "s\\#5.spr"},
      {"backslash before a dollar", "ilbgen", "s\\$6.spr", "s\\$6.spr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(Path("w"));
    std::string product;
    std::vector<std::string> args = {"--depfile=main.d"};
    if (std::string(c.program) == "brismond") {
      Write("w/" + c.name, "nop\r\n");
      Write("w/main.src", "#" + c.name + "\r\n");
      product = "main.asm";
      args.push_back("main.src");
    } else {
      Write("w/spr/" + c.name, "S");
      product = "lib.ilb";
      args.insert(args.end(), {"spr/*.*", "lib.ilb"});
    }
    Write("w/" + product, "old");
    Write("w/main.d", "old rule\n");
    RunResult r = RunIn(Path("w"), ProgramPath(c.program), args);
    EXPECT_EQ(r.exit_code, 73) << r.out;
    EXPECT_NE(r.err.find(std::string(c.program) + ": error: main.d not written"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    EXPECT_EQ(Read("w/" + product), "old");
    EXPECT_EQ(Read("w/main.d"), "old rule\n");
  }
  // The product's own name too.
  Write("a=b.src", "nop\r\n");
  RunResult r = Run("brismond", {"--depfile=main.d", "a=b.src"});
  EXPECT_EQ(r.exit_code, 73) << r.out;
  EXPECT_FALSE(Exists("a=b.asm"));
  EXPECT_FALSE(Exists("main.d"));
}

// Names with bytes that make and ninja read specially, written so that both read back
// exactly the files the run read: make sees each one (and only it) make its target out of
// date, and ninja records them as the target's dependencies.
TEST_F(DepfileRunTest, NamesAreReadBackByMakeAndNinja) {
  std::string make = FindInPath("make"), ninja = FindInPath("ninja");
  if (make.empty() || ninja.empty()) GTEST_SKIP() << "make and ninja are needed";
  struct Case {
    const char* label;
    const char* program;
    std::vector<std::string> names;  // includes (brismond) or sprites in spr/ (ilbgen)
    std::string stem = "main";       // brismond's source and product
  };
  const Case cases[] = {
      {"colon, blank, hash, dollar", "brismond", {"a:b.inc", "c d.inc", "e#f.inc", "g$h.inc"}},
      {"percent and brackets", "brismond", {"i%j.inc", "p[q]r.inc", "m(n)o.inc"}},
      {"other punctuation", "brismond", {"k!l.inc", "s,t+u~v@w{x}.inc", "caf\xc3\xa9.inc"}},
      {"backslashes", "ilbgen", {"a\\ b", "f\\\\g", "h\\i", "l\\\\ m", "n\\%o"}},
      {"percent in the product", "brismond", {"%.inc", "x.inc"}, "p%q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string w = Path("w");
    std::filesystem::remove_all(w);
    std::vector<std::string> read;  // the prerequisites, as the run opened them
    std::vector<std::string> args = {"--depfile=main.d"};
    std::string product;
    if (std::string(c.program) == "brismond") {
      std::string source;
      for (const std::string& name : c.names) {
        Write("w/" + name, "nop\r\n");
        source += "#" + name + "\r\n";
      }
      Write("w/" + c.stem + ".src", source);
      read.push_back(c.stem + ".src");
      read.insert(read.end(), c.names.begin(), c.names.end());
      product = c.stem + ".asm";
      args.push_back(c.stem + ".src");
    } else {
      std::vector<std::string> sorted = c.names;
      std::sort(sorted.begin(), sorted.end());
      for (const std::string& name : sorted) {
        Write("w/spr/" + name, "S");
        read.push_back("spr/" + name);
      }
      product = "lib.ilb";
      args.insert(args.end(), {"spr/*", "lib.ilb"});
    }
    // ninja runs the program and records what the depfile names.
    std::string command = "'" + ProgramPath(c.program) + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    std::string escaped;
    for (char ch : command) escaped += ch == '$' ? std::string("$$") : std::string(1, ch);
    Write("w/build.ninja", "rule run\n  command = " + escaped +
                               "\n  depfile = main.d\n  deps = gcc\nbuild " + product + ": run\n");
    RunResult r = RunIn(w, ninja, {});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    r = RunIn(w, ninja, {"-t", "deps", product});
    std::vector<std::string> recorded;
    size_t at = r.out.find('\n');
    while (at != std::string::npos && at + 1 < r.out.size()) {
      size_t end = r.out.find('\n', at + 1);
      std::string line = r.out.substr(at + 1, end - at - 1);
      if (line.rfind("    ", 0) == 0) {
        recorded.push_back(line.substr(4));
      }
      at = end;
    }
    EXPECT_EQ(recorded, read) << Read("w/main.d");

    // make: the target is up to date, and each prerequisite made newer makes it out of date.
    // (ninja took the depfile in and removed it: the run writes it again.)
    ASSERT_EQ(RunIn(w, ProgramPath(c.program), args).exit_code, 0);
    std::string rule_target;  // "%" in a Makefile's own rule would make it a pattern
    for (char ch : product) rule_target += ch == '%' ? std::string("\\%") : std::string(1, ch);
    Write("w/Makefile", rule_target + ": ; @:\ninclude main.d\n");
    auto set_time = [&](const std::string& name, time_t t) {
      timespec times[2] = {{t, 0}, {t, 0}};
      utimensat(AT_FDCWD, (w + "/" + name).c_str(), times, 0);
    };
    for (const std::string& name : read) set_time(name, 1000000);
    set_time(product, 2000000);
    r = RunIn(w, make, {"-q", product});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err << Read("w/main.d");
    for (const std::string& name : read) {
      set_time(name, 3000000);
      r = RunIn(w, make, {"-q", product});
      EXPECT_EQ(r.exit_code, 1) << name << ": " << r.out << r.err;
      set_time(name, 1000000);
    }
    // A prerequisite that is gone stops nothing: its empty rule names it.
    for (const std::string& name : read) {
      std::string kept = Read("w/" + name);
      std::filesystem::remove(w + "/" + name);
      r = RunIn(w, make, {"-q", product});
      EXPECT_EQ(r.exit_code, 1) << name << ": " << r.out << r.err;
      Write("w/" + name, kept);
      set_time(name, 1000000);
    }
  }
}

}  // namespace
