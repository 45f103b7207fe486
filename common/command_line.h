// The command line as DOS gives it: the words of argv joined by blanks and split again at
// every byte from 0x00 to 0x20, with no quoting; argument 0 is the program's full path.
// Words that begin with "--" are options, kept apart and never counted as arguments.
#ifndef COMMON_COMMAND_LINE_H_
#define COMMON_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

// REQUIRES: called once at start, before ArgCount or Arg.
void CommandLineInit(int argc, char** argv);
// Builds the arguments from a command tail directly (tests); argument 0 is exe_path.
void CommandLineSet(std::string_view tail, std::string_view exe_path);
// Number of arguments after argument 0.
size_t ArgCount();
// Argument n; 0 is the running program's absolute path; beyond the count, empty.
// The reference stays valid until the arguments are set again.
const Text& Arg(size_t n);
// The words that begin with "--", wherever they stood, in order and whole (never cut).
const std::vector<std::string>& OptionWords();

#endif  // COMMON_COMMAND_LINE_H_
