// The options' decisions and texts: which word decides, the exit codes, the depfile name,
// and what goes to standard output and standard error.
#include "common/options.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "common/command_line.h"

namespace {

const ProgramAbout kWithDepfile = {"tool", "[--depfile=FILE] IN", "Does a thing.\n", true};
const ProgramAbout kWithoutDepfile = {"plain", "[IN]", "Does less.\n", false};

struct Outcome {
  bool handled = false;
  int code = -1;
  std::string out;
  std::string err;
};

std::string Drain(FILE* file) {
  std::string text;
  rewind(file);
  int c;
  while ((c = fgetc(file)) != EOF) text += static_cast<char>(c);
  fclose(file);
  return text;
}

// Runs HandleOptions on the tail with standard output and error caught in files.
Outcome Handle(const ProgramAbout& about, const char* tail) {
  CommandLineSet(tail, "/x");
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  int saved_out = dup(1), saved_err = dup(2);
  fflush(stdout);
  fflush(stderr);
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);
  Outcome o;
  o.code = -1;
  o.handled = HandleOptions(about, &o.code);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  o.out = Drain(out);
  o.err = Drain(err);
  return o;
}

TEST(OptionsTest, RunsWithoutADecidingOptionGoOn) {
  struct Case {
    const char* tail;
    const char* depfile;
  };
  const Case cases[] = {
      {"", ""},
      {"in -x -", ""},
      {"--depfile=a.d in", "a.d"},
      {"in --depfile=a.d --depfile=b\\c.d", "b\\c.d"},  // the last one counts
      {"--depfile==x", "=x"},
  };
  for (const Case& c : cases) {
    Outcome o = Handle(kWithDepfile, c.tail);
    EXPECT_FALSE(o.handled) << c.tail;
    EXPECT_EQ(o.code, -1) << c.tail;
    EXPECT_EQ(DepfileName(), c.depfile) << c.tail;
    EXPECT_EQ(o.out + o.err, "") << c.tail;
  }
}

TEST(OptionsTest, TheFirstDecidingWordEndsTheRun) {
  struct Case {
    const ProgramAbout* about;
    const char* tail;
    int code;
    const char* err_first_line;  // empty: the help or version on standard output
  };
  const Case cases[] = {
      {&kWithDepfile, "in --help", 0, ""},
      {&kWithDepfile, "--version --bogus", 0, ""},
      {&kWithDepfile, "--bogus --help", 64, "tool: unknown option '--bogus'"},
      {&kWithDepfile, "--", 64, "tool: unknown option '--'"},
      {&kWithDepfile, "--hel", 64, "tool: unknown option '--hel'"},
      {&kWithDepfile, "--help=x", 64, "tool: unknown option '--help=x'"},
      {&kWithDepfile, "--HELP", 64, "tool: unknown option '--HELP'"},
      {&kWithDepfile, "--depfile", 64, "tool: option '--depfile' needs '=FILE'"},
      {&kWithDepfile, "--depfile=", 64, "tool: option '--depfile=' needs a file name"},
      {&kWithDepfile, "--depfile=a.d --depfil=b", 64, "tool: unknown option '--depfil=b'"},
      {&kWithoutDepfile, "--depfile=a.d", 64, "plain: unknown option '--depfile=a.d'"},
      {&kWithoutDepfile, "--depfile", 64, "plain: unknown option '--depfile'"},
  };
  for (const Case& c : cases) {
    Outcome o = Handle(*c.about, c.tail);
    EXPECT_TRUE(o.handled) << c.tail;
    EXPECT_EQ(o.code, c.code) << c.tail;
    if (std::string(c.err_first_line).empty()) {
      EXPECT_EQ(o.err, "") << c.tail;
      bool help = std::string(c.tail).find("--help") < std::string(c.tail).find("--version");
      EXPECT_EQ(o.out, help ? HelpText(*c.about) : VersionLine(*c.about)) << c.tail;
    } else {
      EXPECT_EQ(o.out, "") << c.tail;
      EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.err_first_line) << c.tail;
      EXPECT_NE(o.err.find(std::string("Usage: ") + c.about->name + " " + c.about->usage + "\n"),
                std::string::npos)
          << c.tail;
    }
  }
}

TEST(OptionsTest, HelpShowsUsageDescriptionAndTheProgramsOwnOptions) {
  std::string help = HelpText(kWithDepfile);
  EXPECT_EQ(help.substr(0, help.find('\n') + 1), "Usage: tool [--depfile=FILE] IN\n");
  EXPECT_NE(help.find("Does a thing.\n"), std::string::npos);
  EXPECT_NE(help.find("  --depfile=FILE"), std::string::npos);
  EXPECT_NE(help.find("  --help"), std::string::npos);
  EXPECT_NE(help.find("  --version"), std::string::npos);
  EXPECT_EQ(HelpText(kWithoutDepfile).find("--depfile"), std::string::npos);
}

TEST(OptionsTest, VersionIsOneLineWithTheProjectsVersion) {
  std::string line = VersionLine(kWithoutDepfile);
  EXPECT_EQ(line.rfind("plain (Quenor tool chain) ", 0), 0u) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_EQ(line.find("unknown"), std::string::npos) << line;  // the build gave its version
}

}  // namespace
