// brismond's placement options as a build uses them: --output, --include-dir,
// --library-dir, --listing and --no-listing, each name under the DOS name rules, and the
// depfile that names what was found where.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

// Runs brismond with its placement options and checks where the product, the listing and the
// depfile land and which include file or macro library was used. The helpers build a source with
// three calls, a one-macro library and the text the two should expand to. Copies of a library or
// include file in different directories carry different contents, so the product itself shows
// which copy was read. Tests that loop over cases delete or rewrite the earlier products before
// each run, so that an old result cannot pass for a new one.
class PlacementOptionsTest : public ProgramTest {
 protected:
  // A source with three repeated calls (so a listing is written) and an include line.
  void WriteSource(const std::string& name, const std::string& include = "defs.inc") {
    // The include line stands first, yet the text it brings in is expected after the three
    // expanded calls; Expanded builds its result in that order.
    Write(name, "#" + include + "\r\n        Video.Print(a)\r\n        Video.Print(b)\r\n"
                "        Video.Print(c)\r\n");
  }
  // The register name is a free label that comes out in the product: Library("one") expands
  // Print(a) to 'mov one, a'.
  static std::string Library(const std::string& register_name) {
    return "Print(0)\r\n        mov " + register_name + ", @1\r\n.\r\n";
  }
  // The product for a source from WriteSource: three mov lines for a, b and c, then defs, which
  // must bring its own CR LF.
  static std::string Expanded(const std::string& register_name, const std::string& defs) {
    std::string text;
    for (const char* value : {"a", "b", "c"}) text += "        mov " + register_name + ", " + value + "\r\n";
    return text + defs;
  }
};

TEST_F(PlacementOptionsTest, OutputNamesTheProduct) {
  struct Case {
    const char* option;
    const char* written;  // where the product is; empty: nowhere (the run fails)
    // The exit code: 3 for a missing directory, 5 when the name is itself a directory.
    int code;
  };
  const Case cases[] = {
      {"--output=out.asm", "out.asm", 0},
      {"--output=build/main.asm", "build/main.asm", 0},
      {"--output=BUILD\\Main.ASM", "build/main.asm", 0},  // DOS names: an existing entry
      {"--output=build/x", "build/x", 0},                 // no extension is added
      {"--output=missing/main.asm", "", 3},
      {"--output=build", "", 5},                          // a directory
  };
  WriteSource("main.src");
  Write("defs.inc", "d db 1\r\n");
  Write("Video.mac", Library("ax"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // Clears build/x from an earlier case; the next line makes the directory again with an old
    // product in it, which the failing cases must leave alone.
    std::filesystem::remove_all(Path("build"));
    Write("build/main.asm", "old");
    RunResult r = Run("brismond", {c.option, "main.src"});
    EXPECT_EQ(r.exit_code, c.code) << r.out;
    if (c.code == 0) {
      // For BUILD\Main.ASM this shows that the existing lower-case file was overwritten, not that
      // a second one appeared beside it.
      EXPECT_EQ(Read(c.written), Expanded("ax", "d db 1\r\n"));
    } else {
      // The banner is the first line of the output; what follows its CR LF must be the stop line
      // and nothing else.
      EXPECT_TRUE(IsStopLine(r.out.substr(r.out.find("\r\n") + 2), c.code)) << r.out;
      EXPECT_EQ(Read("build/main.asm"), "old");
    }
    EXPECT_FALSE(Exists("main.asm")) << "nothing beside the source";
  }
}

TEST_F(PlacementOptionsTest, IncludeFilesNotFoundAsNamedAreSoughtInEachIncludeDir) {
  struct Case {
    std::vector<std::string> options;
    const char* include;    // the include line's name
    // Without its line end. Each include file holds a word for the place it lies in, so 'two'
    // means that the copy in directory two was read.
    const char* expected;   // the included line that comes out; empty: "file not found:"
  };
  const Case cases[] = {
      {{}, "defs.inc", "here"},
      {{"--include-dir=one", "--include-dir=two"}, "defs.inc", "here"},  // as named first
      {{"--include-dir=one", "--include-dir=two"}, "only2.inc", "two"},
      {{"--include-dir=two", "--include-dir=one"}, "both.inc", "two"},   // in order
      {{"--include-dir=one", "--include-dir=two"}, "both.inc", "one"},
      {{"--include-dir=ONE/"}, "both.inc", "one"},                        // DOS names
      {{"--include-dir=one"}, "SUB\\deep.inc", "deep"},                  // DIR/NAME
      {{"--include-dir=one"}, "only2.inc", ""},
      {{}, "only2.inc", ""},
  };
  Write("defs.inc", "here\r\n");
  Write("one/both.inc", "one\r\n");
  Write("one/sub/deep.inc", "deep\r\n");
  Write("two/both.inc", "two\r\n");
  Write("two/only2.inc", "two\r\n");
  Write("Video.mac", Library("ax"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.include) + " " + ::testing::PrintToString(c.options));
    // The source is written anew for each case because the include name is part of its text.
    WriteSource("main.src", c.include);
    // A product from the case before would defeat the check that a failed run writes none.
    std::filesystem::remove(Path("main.asm"));
    std::vector<std::string> args = c.options;
    args.push_back("main.src");
    RunResult r = Run("brismond", args);
    // An empty expected word marks a case where the include file must not be found.
    if (*c.expected) {
      EXPECT_EQ(r.exit_code, 0) << r.out;
      EXPECT_EQ(Read("main.asm"), Expanded("ax", std::string(c.expected) + "\r\n"));
    } else {
      EXPECT_EQ(r.exit_code, 1) << r.out;
      // The name appears as the include line wrote it, with no directory of the search put before
      // it.
      EXPECT_NE(r.out.find(std::string("file not found:") + c.include + "\r\n"), std::string::npos)
          << r.out;
      EXPECT_FALSE(Exists("main.asm"));
    }
  }
}

TEST_F(PlacementOptionsTest, LibrariesAreSoughtBesideTheSourceThenInEachLibraryDirThenBesideTheProgram) {
  // brismond copied into a folder of its own, with a library beside it.
  std::filesystem::create_directories(Path("bin"));
  // The program's own directory is the last place searched, so the test needs a copy in a folder
  // where it can put libraries.
  std::filesystem::copy_file(ProgramPath("brismond"), Path("bin/brismond"));
  Write("bin/Video.mac", Library("program"));
  Write("bin/Mem.mac", "Set(0)\r\n        mov program, @1\r\n.\r\n");
  Write("one/Video.mac", Library("one"));
  Write("two/Video.mac", Library("two"));
  // Used after the loop: this library is found first but has no Set, and the search must end
  // there.
  Write("two/Mem.mac", "Other\r\n.\r\n");  // has the library, lacks the method
  // Empty, so the product is the three expanded calls alone and Expanded gets "" for its second
  // argument.
  Write("src/defs.inc", "");
  struct Case {
    std::vector<std::string> options;
    bool beside_source;    // src/Video.mac exists
    const char* register_name;  // whose Print expanded
  };
  const Case cases[] = {
      {{}, false, "program"},
      {{"--library-dir=one"}, false, "one"},
      {{"--library-dir=two", "--library-dir=one"}, false, "two"},
      {{"--library-dir=one", "--library-dir=two"}, true, "source"},
      {{"--library-dir=ONE"}, false, "one"},       // DOS names
      {{"--library-dir=nowhere"}, false, "program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + (c.beside_source ? " beside" : ""));
    WriteSource("src/main.src");
    // Left from an earlier case, this file would win over each library directory.
    std::filesystem::remove(Path("src/Video.mac"));
    if (c.beside_source) Write("src/Video.mac", Library("source"));
    std::vector<std::string> args = c.options;
    // The source names defs.inc, which lies in src and not in the directory the program runs in,
    // so the include option is needed to find it.
    args.insert(args.end(), {"--include-dir=src", "src/main.src"});
    // RunIn takes the program's full path, so that the copy in bin runs rather than the one in the
    // build tree.
    RunResult r = RunIn(dir_, Path("bin/brismond"), args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Read("src/main.asm"), Expanded(c.register_name, ""));
  }
  // The first place that has the library decides: two/Mem.mac lacks Set, and the
  // program's copy is not read.
  Write("src/mem.src", "        Mem.Set(1)\r\n");
  RunResult r = RunIn(dir_, Path("bin/brismond"), {"--library-dir=two", "src/mem.src"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("Mem.Set\r\n"), std::string::npos) << r.out;
  // Directory one has no Mem.mac, so here the search goes on to the copy beside the program, which
  // does define Set.
  r = RunIn(dir_, Path("bin/brismond"), {"--library-dir=one", "src/mem.src"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("src/mem.asm"), "        mov program, 1\r\n");
}

TEST_F(PlacementOptionsTest, TheListingGoesWhereListingSaysOrNowhere) {
  struct Case {
    std::vector<std::string> options;
    // Compared with the names in the loop below; the empty string matches none of them, so each
    // place must then be without a new listing.
    const char* listing;  // the file that holds it; empty: none written
  };
  const Case cases[] = {
      {{}, "temp.txt"},
      {{"--listing=calls.lst"}, "calls.lst"},
      {{"--listing=OUT\\Calls.LST"}, "out/calls.lst"},
      {{"--no-listing"}, ""},
      {{"--listing=calls.lst", "--no-listing"}, ""},            // the last counts
      {{"--no-listing", "--listing=calls.lst"}, "calls.lst"},
  };
  WriteSource("main.src");
  Write("defs.inc", "");
  Write("Video.mac", Library("ax"));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::filesystem::remove(Path("temp.txt"));
    std::filesystem::remove(Path("calls.lst"));
    // Lies in every case as a marker: it must still say 'old' unless the options name it,
    // whichever way the name is spelled.
    Write("out/calls.lst", "old");
    std::vector<std::string> args = c.options;
    args.push_back("main.src");
    RunResult r = Run("brismond", args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    for (const char* name : {"temp.txt", "calls.lst", "out/calls.lst"}) {
      std::string listing = Read(name);
      // One line for three calls: the listing names the repeated call once.
      if (std::string(name) == c.listing) EXPECT_EQ(listing, "Video.Print\r\n") << name;
      else if (std::string(name) == "out/calls.lst") EXPECT_EQ(listing, "old");
      else EXPECT_FALSE(Exists(name)) << name;
    }
  }
}

TEST_F(PlacementOptionsTest, TheDepfileNamesTheOutputAndWhatWasFoundWhere) {
  WriteSource("src/main.src");
  Write("inc/defs.inc", "d db 1\r\n");
  Write("lib/Video.mac", Library("ax"));
  // The program does not make a missing directory for --output; it stops with 3, as the first test
  // shows.
  std::filesystem::create_directories(Path("build"));
  RunResult r = Run("brismond", {"--output=build/main.asm", "--depfile=build/main.d",
                                 "--include-dir=inc", "--library-dir=lib", "--no-listing",
                                 "src/main.src"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Read("build/main.asm"), Expanded("ax", "d db 1\r\n"));
  // The first rule lists source, include file and library at the places they were found. The empty
  // rules after it keep make from stopping when one of those files has since been deleted.
  EXPECT_EQ(Read("build/main.d"),
            "build/main.asm: src/main.src inc/defs.inc lib/Video.mac\n"
            "src/main.src:\ninc/defs.inc:\nlib/Video.mac:\n");
  EXPECT_FALSE(Exists("temp.txt"));
}

// Covers options with no value, options with an empty one, and --no-listing, which takes none. All
// are refused before the banner and before a file is written.
TEST_F(PlacementOptionsTest, PlacementOptionsNeedTheirValue) {
  WriteSource("main.src");
  for (const char* word : {"--output", "--output=", "--include-dir", "--include-dir=",
                           "--library-dir=", "--listing", "--listing=", "--no-listing=x"}) {
    RunResult r = Run("brismond", {word, "main.src"});
    EXPECT_EQ(r.exit_code, 64) << word;
    EXPECT_EQ(r.out, "") << word;
    EXPECT_FALSE(Exists("main.asm")) << word;
    EXPECT_FALSE(Exists("temp.txt")) << word;
  }
}

}  // namespace
