// The command line as the system hands it over: the words of argv (on Windows the command
// tail split by the C runtime's rules); argument 0 is the program's full path. Words that
// begin with "--" are options, kept apart and never counted as arguments, up to a "--".
#ifndef COMMON_COMMAND_LINE_H_
#define COMMON_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// REQUIRES: called once at start, before ArgCount or Arg.
void CommandLineInit(int argc, char** argv);
// Sets the command line from its words, as argv[1..] holds them; argument 0 is exe_path.
// An empty word is no argument; a word beginning "--" is an option, up to a word "--",
// which is neither, after which every word is an argument.
void CommandLineSet(const std::vector<std::string>& words, std::string_view exe_path);
// The words of a Windows command tail, as the C runtime splits it: blanks and tabs
// separate; double quotes group (a quote inside quotes written ""); 2n backslashes before
// a quote are n backslashes and the quote groups, 2n+1 are n and a literal quote;
// backslashes before anything else are themselves.
std::vector<std::string> SplitCommandTail(std::string_view tail);
// Number of arguments after argument 0.
size_t ArgCount();
// Argument n, whole (a name is never cut: one longer than a DOS name opens nothing);
// 0 is the running program's absolute path; beyond the count, empty.
// The view stays valid until the arguments are set again.
std::string_view Arg(size_t n);
// The option words, wherever they stood before a "--", in order and whole (never cut).
const std::vector<std::string>& OptionWords();

#endif  // COMMON_COMMAND_LINE_H_
