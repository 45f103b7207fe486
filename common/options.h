// The GNU-style options beside the DOS arguments: --help, --version, --depfile=FILE,
// --messages=gnu, --lf, --line-markers and --trace. A run without options is untouched; a
// wrong option ends the run before anything is read.
#ifndef COMMON_OPTIONS_H_
#define COMMON_OPTIONS_H_

#include <string>
#include <string_view>

// What a program says about itself in --help, --version and the usage of a wrong option.
struct ProgramAbout {
  const char* name;         // "brismond"
  const char* usage;        // the synopsis after the name: "[--depfile=FILE] SOURCE"
  const char* description;  // lines shown by --help between the usage and the options
  bool takesDepfile;        // --depfile=FILE is one of its options
  bool takesLf = false;     // --lf: its text files' lines also end at a LF alone
  bool takesExpansionOptions = false;  // --line-markers and --trace (brismond)
};

// Exit code of a run ended by a wrong option (EX_USAGE).
constexpr int kUsageExitCode = 64;

// Acts on the option words of the command line, in order: the first of --help,
// --version or a wrong option decides the run (its text written; true, *exit_code 0 or
// kUsageExitCode). Otherwise false: the program runs, with DepfileName set.
// REQUIRES: CommandLineInit done; nothing read or written yet.
bool HandleOptions(const ProgramAbout& about, int* exit_code);

// The FILE of the last --depfile=FILE, or empty when none was given.
const std::string& DepfileName();
// --messages=gnu: no banner and no DOS console lines; every message one English line on
// standard error, as compilers write them.
bool MessagesForTools();
// --lf: a text line also ends at a line feed that follows no carriage return.
bool LfEndsLines();
// --line-markers: the product carries nasm's %line markers.
bool LineMarkers();
// --trace: each call expanded is shown as a note on standard error.
bool TraceCalls();

// The texts themselves, for HandleOptions and its tests.
std::string HelpText(const ProgramAbout& about);
std::string VersionLine(const ProgramAbout& about);
// "NAME: COMPLAINT" (which names the option) then the usage, as written to standard error.
std::string WrongOptionText(const ProgramAbout& about, std::string_view complaint);

#endif  // COMMON_OPTIONS_H_
