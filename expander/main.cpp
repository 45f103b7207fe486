// brismond: the Quenor macro expander. Turns a macro-assembly source into plain assembly.
#include "common/command_line.h"
#include "common/depfile.h"
#include "common/options.h"
#include "expander/driver.h"

namespace {

const OptionSpec kOptions[] = {kDepfileOption};

const ProgramAbout kAbout = {
    "brismond", "[OPTION]... SOURCE",
    "Expands SOURCE, a Quenor macro-assembly file, into plain assembly written beside it\n"
    "under the same name with the extension \"asm\": include lines (#FILE), data\n"
    "declarations (VALUE:byte, :word, :string) and calls Object.Method(ARGUMENTS), whose\n"
    "definitions come from Object.mac beside SOURCE or else beside brismond. Also writes\n"
    "temp.txt, the listing of repeated calls, in the current directory. Unresolved calls\n"
    "are listed and no output is written (exit code 1).\n",
    "Brismond 1.03", kOptions};

}  // namespace

int main(int argc, char** argv) {
  CommandLineInit(argc, argv);
  int code = 0;
  if (HandleOptions(kAbout, &code)) return code;
  ExpanderState run;
  Init(&run, SettingsFromCommandLine());
  code = RunProgram(&run);
  Done(&run);
  // Exit code 0 with a source named is a run that wrote its .asm.
  if (code == 0 && ArgCount() > 0 && !DepfileName().empty())
    WriteDepfile(DepfileName(), ChangeExtension(Arg(1), "asm"));
  return code;
}
