// The GNU-style options: words beginning "--" that the command line kept apart from the
// DOS arguments, acted on before a program reads or writes anything.
#include "common/options.h"

#include "common/command_line.h"
#include "common/common_state.h"
#include "common/dos_file.h"
#include "common/os.h"

#ifndef QUENOR_VERSION
#define QUENOR_VERSION "unknown"  // set by the build from the project's version
#endif

namespace {

constexpr std::string_view kDepfilePrefix = "--depfile=";
constexpr std::string_view kMessagesPrefix = "--messages=";

// A word that switches a mode on: true when it is one the program takes (and then it is set).
bool TakeFlag(const ProgramAbout& about, const std::string& word) {
  if (word == "--messages=gnu") return common.messagesGnu = true;
  if (about.takesLf && word == "--lf") return common.lfEndsLines = true;
  if (about.takesExpansionOptions && word == "--line-markers") return common.lineMarkers = true;
  if (about.takesExpansionOptions && word == "--trace") return common.traceCalls = true;
  return false;
}

std::string UsageLine(const ProgramAbout& about) {
  return std::string("Usage: ") + about.name + " " + about.usage + "\n";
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

}  // namespace

std::string HelpText(const ProgramAbout& about) {
  std::string text = UsageLine(about);
  text += about.description;
  text += "\nOptions:\n";
  if (about.takesDepfile) {
    text +=
        "  --depfile=FILE  after a run that wrote its product, write FILE: a make rule\n"
        "                  naming every file the run read, for make and ninja\n";
  }
  text +=
      "  --messages=gnu  no banner and no DOS console lines: each message one line on\n"
      "                  standard error, FILE:LINE: error: ..., as editors and CI read it\n";
  if (about.takesLf) {
    text += "  --lf            a line also ends at a line feed alone (written lines end CR LF)\n";
  }
  if (about.takesExpansionOptions) {
    text +=
        "  --line-markers  write nasm %line markers, so nasm names the source, include file\n"
        "                  or macro library line each line came from\n"
        "  --trace         show each call expanded as a note on standard error\n";
  }
  text +=
      "  --help          show this help and end\n"
      "  --version       show the version and end\n";
  return text;
}

std::string VersionLine(const ProgramAbout& about) {
  return std::string(about.name) + " (Quenor tool chain) " + QUENOR_VERSION + "\n";
}

std::string WrongOptionText(const ProgramAbout& about, std::string_view complaint) {
  std::string text = std::string(about.name) + ": " + std::string(complaint) + "\n";
  text += UsageLine(about);
  text += std::string("Try '") + about.name + " --help' for more.\n";
  return text;
}

bool HandleOptions(const ProgramAbout& about, int* exit_code) {
  common.depfileName.clear();
  common.programName = about.name;
  common.messagesGnu = common.lfEndsLines = common.lineMarkers = common.traceCalls = false;
  for (const std::string& word : OptionWords()) {
    if (TakeFlag(about, word)) continue;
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
    std::string complaint = "unknown option '" + word + "'";
    if (about.takesDepfile && word.compare(0, kDepfilePrefix.size(), kDepfilePrefix) == 0) {
      if (word.size() > kDepfilePrefix.size()) {
        common.depfileName = word.substr(kDepfilePrefix.size());
        continue;
      }
      complaint = "option '" + word + "' needs a file name";
    } else if (about.takesDepfile && word == "--depfile") {
      complaint = "option '" + word + "' needs '=FILE'";
    } else if (word == "--messages" || word.compare(0, kMessagesPrefix.size(), kMessagesPrefix) == 0) {
      complaint = "option '" + word + "' needs '=gnu'";
    }
    WriteToStandardError(WrongOptionText(about, complaint));
    *exit_code = kUsageExitCode;
    return true;
  }
  return false;
}

const std::string& DepfileName() { return common.depfileName; }

bool MessagesForTools() { return common.messagesGnu; }

bool LfEndsLines() { return common.lfEndsLines; }

bool LineMarkers() { return common.lineMarkers; }

bool TraceCalls() { return common.traceCalls; }
