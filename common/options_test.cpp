// The options' decisions and texts: which word decides, the exit codes, the values kept,
// and what goes to standard output and standard error.
#include "common/options.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/command_line.h"

namespace {

// Runs HandleOptions on made-up command lines for two made-up programs and checks its decision,
// the exit code, the kept values and the text on each output. Handle sets the command line, points
// descriptors 1 and 2 at temporary files for the call, and returns everything as an Outcome. The
// kept values are global state, so each case has to query them before the next Handle replaces
// them. The last two tests check the help and version texts directly, without a command line.
const OptionSpec kToolOptions[] = {
    kDepfileOption,
    {"include-dir", "DIR", "look for include files in DIR too;\ngiven again, in order\n"},
    {"no-listing", nullptr, "write no listing\n"}};
const ProgramAbout kTool = {"tool", "[OPTION]... IN", "Does a thing.\n", "Tool 2.0", kToolOptions};
// With an empty table even "--depfile" is unknown, and the help column is set by "--version"
// alone.
const ProgramAbout kPlain = {"plain", "[IN]", "Does less.\n", "Plain 1.0", {}};

// The code starts at -1, which HandleOptions does not set, so a test can see whether it was
// written.
struct Outcome {
  bool handled = false;
  int code = -1;
  std::string out;
  std::string err;
};

std::string Drain(FILE* file) {
  std::string text;
  // The text was written through a duplicate descriptor that shares this file's position, so
  // reading has to go back to the start first.
  rewind(file);
  // An int, so that EOF stays distinct from a byte of value 255.
  int c;
  while ((c = fgetc(file)) != EOF) text += static_cast<char>(c);
  // Closing also removes the file, as tmpfile made it; the caller must not use it again.
  fclose(file);
  return text;
}

// The words of a command line written with blanks between them.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  // The "<=" lets an empty line give one empty word: start 0 is not beyond size 0, "" is added,
  // and start becomes 1. Two blanks in a row give an empty word between them in the same way.
  while (start <= line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Runs HandleOptions on the words of line with standard output and error caught in files.
Outcome Handle(const ProgramAbout& about, const char* line) {
  CommandLineSet(Words(line), "/x");
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  // Copies of the real descriptors, kept so that the test's own output can be put back after the
  // call.
  int saved_out = dup(1), saved_err = dup(2);
  // Text still buffered from before must go out now, or it would be flushed into the temporary
  // files and counted as the program's.
  fflush(stdout);
  fflush(stderr);
  // Redirects the descriptor rather than the stream, so writes that bypass stdio are caught as
  // well.
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);
  Outcome o;
  o.code = -1;
  o.handled = HandleOptions(about, &o.code);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  // The restored 1 and 2 are independent of these copies; leaving them open would use up two
  // descriptors for each case.
  close(saved_out);
  close(saved_err);
  o.out = Drain(out);
  o.err = Drain(err);
  return o;
}

// Copies the views into strings, so that the result can be compared with the expected list.
std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
  return std::vector<std::string>(views.begin(), views.end());
}

TEST(OptionsTest, RunsWithoutADecidingOptionGoOnWithTheValuesKept) {
  struct Case {
    const char* line;
    const char* depfile;
    std::vector<std::string> include_dirs;
    bool no_listing;
  };
  // Covers words that are not options ("-x", "-"), values split at the first "=", a backslash kept
  // as written, and "--", behind which even "--help" is an argument. "--include-dir" given twice
  // keeps both values in order, while DepfileName takes the last.
  const Case cases[] = {
      {"", "", {}, false},
      {"in -x -", "", {}, false},
      {"--depfile=a.d in", "a.d", {}, false},
      {"in --depfile=a.d --depfile=b\\c.d", "b\\c.d", {}, false},  // the last one counts
      {"--depfile==x", "=x", {}, false},
      {"--depfile=a b.d", "a", {}, false},  // "b.d" another word: an argument
      {"--include-dir=x --no-listing in --include-dir=y/z", "", {"x", "y/z"}, true},
      {"-- --help --bogus", "", {}, false},  // after "--", arguments
      {"--no-listing -- --depfile=a.d", "", {}, true},
  };
  for (const Case& c : cases) {
    Outcome o = Handle(kTool, c.line);
    EXPECT_FALSE(o.handled) << c.line;
    // Still the -1 set by Handle: a run that goes on leaves the exit code alone.
    EXPECT_EQ(o.code, -1) << c.line;
    EXPECT_EQ(DepfileName(), c.depfile) << c.line;
    EXPECT_EQ(Strings(OptionValues("include-dir")), c.include_dirs) << c.line;
    EXPECT_EQ(OptionGiven("no-listing"), c.no_listing) << c.line;
    // Joined, so one comparison shows that nothing was written to either output.
    EXPECT_EQ(o.out + o.err, "") << c.line;
  }
}

TEST(OptionsTest, TheFirstDecidingWordEndsTheRun) {
  struct Case {
    const ProgramAbout* about;
    const char* line;
    int code;
    const char* err_first_line;  // empty: the help or version on standard output
  };
  // A deciding word hides what follows it: "--version --bogus" ends with 0, "--bogus --help" with
  // 64. In "--depfile --help" the second word is not taken as the value, so the missing value is
  // the complaint. A right option before a wrong one does not save the run.
  const Case cases[] = {
      {&kTool, "in --help", 0, ""},
      {&kTool, "--version --bogus", 0, ""},
      {&kTool, "--bogus --help", 64, "tool: unknown option '--bogus'"},
      {&kTool, "--hel", 64, "tool: unknown option '--hel'"},
      {&kTool, "--help=x", 64, "tool: unknown option '--help=x'"},
      {&kTool, "--HELP", 64, "tool: unknown option '--HELP'"},
      {&kTool, "---", 64, "tool: unknown option '---'"},
      {&kTool, "--=x", 64, "tool: unknown option '--=x'"},
      {&kTool, "--depfile", 64, "tool: option '--depfile' needs '=FILE'"},
      {&kTool, "--depfile=", 64, "tool: option '--depfile=' needs a value (FILE)"},
      {&kTool, "--include-dir", 64, "tool: option '--include-dir' needs '=DIR'"},
      {&kTool, "--include-dir=", 64, "tool: option '--include-dir=' needs a value (DIR)"},
      {&kTool, "--no-listing=yes", 64, "tool: option '--no-listing' takes no value"},
      {&kTool, "--no-listing=", 64, "tool: option '--no-listing' takes no value"},
      {&kTool, "--depfile=a.d --depfil=b", 64, "tool: unknown option '--depfil=b'"},
      {&kTool, "--depfile --help", 64, "tool: option '--depfile' needs '=FILE'"},
      {&kPlain, "--depfile=a.d", 64, "plain: unknown option '--depfile=a.d'"},
      {&kPlain, "--depfile", 64, "plain: unknown option '--depfile'"},
  };
  for (const Case& c : cases) {
    Outcome o = Handle(*c.about, c.line);
    EXPECT_TRUE(o.handled) << c.line;
    EXPECT_EQ(o.code, c.code) << c.line;
    if (std::string(c.err_first_line).empty()) {
      EXPECT_EQ(o.err, "") << c.line;
      // A word that is absent is found at npos, the largest position. For "in --help" that
      // compares 3 with npos and expects the help; for "--version --bogus" it compares npos with 0
      // and expects the version.
      bool help = std::string(c.line).find("--help") < std::string(c.line).find("--version");
      EXPECT_EQ(o.out, help ? HelpText(*c.about) : VersionLine(*c.about)) << c.line;
    } else {
      EXPECT_EQ(o.out, "") << c.line;
      // Compares the complaint alone; the usage line behind it is looked for separately below.
      EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.err_first_line) << c.line;
      EXPECT_NE(o.err.find(std::string("Usage: ") + c.about->name + " " + c.about->usage + "\n"),
                std::string::npos)
          << c.line;
    }
  }
}

TEST(OptionsTest, HelpShowsUsageDescriptionAndEveryOptionInItsColumn) {
  std::string help = HelpText(kTool);
  EXPECT_EQ(help.substr(0, help.find('\n') + 1), "Usage: tool [OPTION]... IN\n");
  EXPECT_NE(help.find("Does a thing.\n"), std::string::npos);
  // The widest form sets the column: "--include-dir=DIR" has 17 characters, so 2 + 17 + 2 = 21,
  // which is also the indent of the second help line.
  EXPECT_NE(help.find("\n  --include-dir=DIR  look for include files in DIR too;\n"
                      "                     given again, in order\n"),
            std::string::npos)
      << help;
  // The shorter form is padded to the same column: 21 - 2 - 14 leaves 5 blanks. Only the start of
  // the help is compared, so its wording can change further on.
  EXPECT_NE(help.find("\n  --depfile=FILE     after a run"), std::string::npos) << help;
  EXPECT_NE(help.find("\n  --no-listing       write no listing\n"), std::string::npos) << help;
  EXPECT_NE(help.find("\n  --help             show this help and end\n"), std::string::npos);
  EXPECT_NE(help.find("\n  --version          show the version and end\n"), std::string::npos);
  std::string plain = HelpText(kPlain);
  EXPECT_EQ(plain.find("--depfile"), std::string::npos);
  // Without table options the column is 2 + 9 + 2 = 13, so "--help" is followed by 13 - 2 - 6 = 5
  // blanks.
  EXPECT_NE(plain.find("\n  --help     show this help"), std::string::npos) << plain;
}

TEST(OptionsTest, VersionIsOneLineNamingTheDosProgramItReproduces) {
  std::string line = VersionLine(kTool);
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix.
  EXPECT_EQ(line.rfind("tool (Quenor tool chain) ", 0), 0u) << line;
  EXPECT_NE(line.find(", reproducing Tool 2.0 for DOS\n"), std::string::npos) << line;
  // The first line feed is also the last character, so the text is exactly one line.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_EQ(line.find("unknown"), std::string::npos) << line;  // the build gave its version
}

}  // namespace
