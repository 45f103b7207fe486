// The GNU-style options: words beginning "--" that the command line kept apart from the
// DOS arguments, checked against the program's table before it reads or writes anything.
#include "common/options.h"

#include <algorithm>

#include "common/command_line.h"
#include "common/common_state.h"
#include "common/dos_file.h"
#include "common/os.h"

#ifndef QUENOR_VERSION
// Checks the "--" words of the command line against a program's option table and keeps their
// values for the rest of the run. StartProgram sets up the end handling and the command line
// before HandleOptions, which takes the words in order and stops at the first that asks for help,
// asks for the version or is wrong. TakeOption appends each accepted word as a name and value pair
// to common.optionValues, and the query functions at the end search that list. They therefore give
// useful answers only after HandleOptions has run. The help, version and complaint texts are built
// apart from their writing, so they can be compared without running a program.
#define QUENOR_VERSION "unknown"  // set by the build from the project's version
#endif

const OptionSpec kDepfileOption = {
    "depfile", "FILE",
    "after a run that wrote its product, write FILE: a make rule\n"
    "naming every file the run read, for make and ninja\n"};

const OptionSpec kMessagesOption = {
    "messages", "gnu",
    "no banner and no DOS console lines: each message one line on\n"
    "standard error, FILE:LINE: error: ..., as editors and CI read it\n"};
const OptionSpec kLfOption = {
    "lf", nullptr, "a line also ends at a line feed alone (written lines end CR LF)\n"};
const OptionSpec kLineMarkersOption = {
    "line-markers", nullptr,
    "write nasm %line markers into the product, so that nasm names\n"
    "the source, include file or macro library line of each line\n"};
const OptionSpec kTraceOption = {
    "trace", nullptr, "show each call expanded as a note on standard error\n"};

namespace {

// This and kVersionOption serve the help text only: HandleOptions compares those two words itself,
// and FindOption does not see them.
const OptionSpec kHelpOption = {"help", nullptr, "show this help and end\n"};
const OptionSpec kVersionOption = {"version", nullptr, "show the version and end\n"};

std::string UsageLine(const ProgramAbout& about) {
  return std::string("Usage: ") + about.name + " " + about.usage + "\n";
}

// "--NAME=VALUE" or "--NAME" as --help shows it.
std::string OptionForm(const OptionSpec& option) {
  std::string form = std::string("--") + option.name;
  if (option.value) form += std::string("=") + option.value;
  return form;
}

// The option's lines of --help: the form, then its help beside it, column by column.
void AppendOptionHelp(const OptionSpec& option, size_t column, std::string* text) {
  // The caller must pass a column of at least 2 + form.size(). The padding below is an unsigned
  // subtraction, which would wrap to a huge count for a smaller one.
  std::string form = OptionForm(option);
  std::string_view help = option.help;
  std::string indent(column, ' ');
  *text += "  " + form + std::string(column - 2 - form.size(), ' ');
  while (!help.empty()) {
    size_t end = help.find('\n');
    if (end == std::string_view::npos) end = help.size() - 1;
    *text += std::string(help.substr(0, end)) + "\n";
    help.remove_prefix(end + 1);
    // Indents only when another line follows, so the last line feed leaves no stray blanks before
    // the next option.
    if (!help.empty()) *text += indent;
  }
}

// The name must match in full and in case: "--hel" and "--HELP" find nothing. The result points
// into the program's own table; nullptr means unknown.
const OptionSpec* FindOption(const ProgramAbout& about, std::string_view name) {
  for (const OptionSpec& option : about.options)
    if (name == option.name) return &option;
  return nullptr;
}

// Standard output through the file layer, so a failed write is the run-time error stop
// rather than a help that claims success.
void WriteToStandardOutput(const std::string& text) {
  DosFile out;
  DosCreate("", &out);
  DosWrite(&out, text.data(), text.size());
  DosClose(&out);
}

// Standard error: a failure to write it cannot be told anywhere, and the exit code says it.
void WriteToStandardError(const std::string& text) {
  OsWriteAll(OsStandardError(), text.data(), text.size());
}

// Keeps the value of word, one of about's options; empty when it is right, else what is
// wrong with it.
std::string TakeOption(const ProgramAbout& about, const std::string& word) {
  // The first "=" splits the word, so later ones belong to the value. In "--depfile=a.d" it is at
  // 9: the name is the 7 characters from 2, "depfile", and the value starts at 10. "--depfile==x"
  // gives the value "=x".
  size_t equals = word.find('=');
  std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  const OptionSpec* option = FindOption(about, name);
  if (!option) return "unknown option '" + word + "'";
  // A flag refuses even a bare "=", as in "--lf=". It is kept with an empty value so that
  // OptionGiven finds it.
  if (!option->value) {
    if (equals != std::string::npos) return "option '--" + name + "' takes no value";
    common.optionValues.emplace_back(name, "");
    return "";
  }
  // The value has to be in the same word; the next word is not taken for it.
  if (equals == std::string::npos)
    return "option '" + word + "' needs '=" + option->value + "'";
  if (equals + 1 == word.size())
    return "option '" + word + "' needs a value (" + option->value + ")";
  common.optionValues.emplace_back(name, word.substr(equals + 1));
  return "";
}

}  // namespace

std::string HelpText(const ProgramAbout& about) {
  // Two blanks before the form and at least two behind it. Of the two built-in options only the
  // longer is measured: "--version" gives 2 + 9 + 2 = 13. Taking the maximum over the table keeps
  // the padding in AppendOptionHelp from going below zero.
  size_t column = 2 + OptionForm(kVersionOption).size() + 2;
  for (const OptionSpec& option : about.options)
    column = std::max(column, 2 + OptionForm(option).size() + 2);
  std::string text = UsageLine(about);
  text += about.description;
  text += "\nOptions:\n";
  for (const OptionSpec& option : about.options) AppendOptionHelp(option, column, &text);
  AppendOptionHelp(kHelpOption, column, &text);
  AppendOptionHelp(kVersionOption, column, &text);
  return text;
}

std::string VersionLine(const ProgramAbout& about) {
  return std::string(about.name) + " (Quenor tool chain) " + QUENOR_VERSION +
         ", reproducing " + about.reproduces + " for DOS\n";
}

std::string WrongOptionText(const ProgramAbout& about, std::string_view complaint) {
  std::string text = std::string(about.name) + ": " + std::string(complaint) + "\n";
  text += UsageLine(about);
  text += std::string("Try '") + about.name + " --help' for more.\n";
  return text;
}

// The exit code is 0 before the options are looked at, so it is defined on a false result too,
// where HandleOptions leaves it untouched.
bool StartProgram(int argc, char** argv, BreakMode mode, const ProgramAbout& about,
                  int* exit_code) {
  StartProgramEnd(mode);
  CommandLineInit(argc, argv);
  *exit_code = 0;
  return HandleOptions(about, exit_code);
}

// Writes the text and returns the code; the caller still has to end the run with it.
int UsageError(const ProgramAbout& about, std::string_view complaint) {
  WriteToStandardError(WrongOptionText(about, complaint));
  return kUsageExitCode;
}

bool HandleOptions(const ProgramAbout& about, int* exit_code) {
  // Drops the values of an earlier call, which would otherwise count as given in this one.
  common.optionValues.clear();
  common.programName = about.name;
  for (const std::string& word : OptionWords()) {
    if (word == "--help") {
      WriteToStandardOutput(HelpText(about));
      *exit_code = 0;
      return true;
    }
    if (word == "--version") {
      WriteToStandardOutput(VersionLine(about));
      *exit_code = 0;
      return true;
    }
    std::string complaint = TakeOption(about, word);
    // TakeOption has already kept the value, so it can be looked up here. The check runs after
    // every word, so a bad value is caught at once and the word named in the complaint is the one
    // that brought it.
    if (complaint.empty() && OptionGiven("messages") && OptionValue("messages") != "gnu")
      complaint = "option '" + word + "' takes only '=gnu'";
    if (!complaint.empty()) {
      *exit_code = UsageError(about, complaint);
      return true;
    }
  }
  // Reached only when every word was accepted. Whether the option was given is enough, since a
  // value other than "gnu" has ended the run above.
  common.messagesGnu = OptionGiven("messages");
  return false;
}

bool OptionGiven(std::string_view name) {
  for (const auto& [given, value] : common.optionValues)
    if (given == name) return true;
  return false;
}

// Empty for a flag as well as for an option not given; OptionGiven tells them apart. The view
// points into common.optionValues and must not be used after HandleOptions clears it.
std::string_view OptionValue(std::string_view name) {
  std::string_view last;
  for (const auto& [given, value] : common.optionValues)
    if (given == name) last = value;
  return last;
}

// The views point into common.optionValues, so copy them if they must outlast the next
// HandleOptions.
std::vector<std::string_view> OptionValues(std::string_view name) {
  std::vector<std::string_view> values;
  for (const auto& [given, value] : common.optionValues)
    if (given == name) values.push_back(value);
  return values;
}

// Goes through the options in the order given, not the order of names, so the later word wins. The
// result views the kept name, not an element of names, so the caller's list may be a temporary.
std::string_view LastOptionOf(std::initializer_list<std::string_view> names) {
  std::string_view last;
  for (const auto& [given, value] : common.optionValues)
    if (std::find(names.begin(), names.end(), given) != names.end()) last = given;
  return last;
}

std::string_view DepfileName() { return OptionValue("depfile"); }

bool MessagesForTools() { return common.messagesGnu; }

bool LfEndsLines() { return OptionGiven("lf"); }
