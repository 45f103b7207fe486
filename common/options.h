// The GNU-style options beside the DOS arguments: --help, --version and each program's
// own, as a table. A run without options is untouched; a wrong option ends the run before
// anything is read.
#ifndef COMMON_OPTIONS_H_
#define COMMON_OPTIONS_H_

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_end.h"

// One option of a program: "--NAME=VALUE" when it takes a value, "--NAME" when it is a
// flag. Given twice, a value option keeps both values, in order.
struct OptionSpec {
  const char* name;   // "depfile"
  const char* value;  // what the value is, "FILE"; nullptr for a flag
  const char* help;   // its lines in --help, each ended by "\n"
};

// The options brismond and ilbgen share.
extern const OptionSpec kDepfileOption;
// --messages=gnu (every program), --lf (brismond, dbgdat), --line-markers and --trace
// (brismond).
extern const OptionSpec kMessagesOption;
extern const OptionSpec kLfOption;
extern const OptionSpec kLineMarkersOption;
extern const OptionSpec kTraceOption;

// What a program says about itself in --help, --version and the usage of a wrong option.
struct ProgramAbout {
  const char* name;         // "brismond"
  const char* usage;        // the synopsis after the name: "[OPTION]... SOURCE"
  const char* description;  // lines shown by --help between the usage and the options
  const char* reproduces;   // the DOS program it reproduces, for --version: "Brismond 1.03"
  std::span<const OptionSpec> options;  // beside --help and --version
};

// Exit code of a run ended by a wrong option or wrong arguments (EX_USAGE).
constexpr int kUsageExitCode = 64;

// Acts on the option words of the command line, in order: the first of --help,
// --version or a wrong option decides the run (its text written; true, *exit_code 0 or
// kUsageExitCode). Otherwise false: the program runs, with the options' values kept.
// REQUIRES: CommandLineInit done; nothing read or written yet.
bool HandleOptions(const ProgramAbout& about, int* exit_code);

// The start every program makes, as its main's first statement: the end handling in mode
// (StartProgramEnd, before anything else), the command line, then HandleOptions. True
// when the options decided the run; *exit_code is then its exit code.
bool StartProgram(int argc, char** argv, BreakMode mode, const ProgramAbout& about,
                  int* exit_code);

// Whether --NAME (or --NAME=VALUE) was given.
bool OptionGiven(std::string_view name);
// The VALUE of the last --NAME=VALUE, or empty when none was given.
std::string_view OptionValue(std::string_view name);
// Every VALUE of --NAME=VALUE, in the order given.
std::vector<std::string_view> OptionValues(std::string_view name);
// Of the options named, the one given last (its name), or empty when none was given.
std::string_view LastOptionOf(std::initializer_list<std::string_view> names);
// OptionValue("depfile").
std::string_view DepfileName();
// --messages=gnu: no banner and no DOS console lines; every message one English line on
// standard error, as compilers write them.
bool MessagesForTools();
// --lf: a text line also ends at a line feed that follows no carriage return.
bool LfEndsLines();

// Ends a run whose arguments are wrong: "NAME: COMPLAINT" and the usage on standard
// error; the result is kUsageExitCode.
int UsageError(const ProgramAbout& about, std::string_view complaint);

// The texts themselves, for HandleOptions and its tests.
std::string HelpText(const ProgramAbout& about);
std::string VersionLine(const ProgramAbout& about);
// "NAME: COMPLAINT" (which names the option) then the usage, as written to standard error.
std::string WrongOptionText(const ProgramAbout& about, std::string_view complaint);

#endif  // COMMON_OPTIONS_H_
