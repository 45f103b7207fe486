// ilbgen: packs every file that a wildcard mask matches into one ILB sprite library.
// Usage: ilbgen <mask> <library>; the work is in ilb_library.
#include "common/command_line.h"
#include "common/console.h"
#include "common/program_end.h"
#include "common/depfile.h"
#include "common/options.h"
#include "ilbgen/ilb_library.h"

#include <string>

namespace {

const OptionSpec kOptions[] = {kDepfileOption, kMessagesOption};

const ProgramAbout kAbout = {
    "ilbgen", "[OPTION]... MASK LIBRARY",
    "Packs every file that the DOS wildcard MASK matches (*.spr, sprites\\*.spr, A?.SPR;\n"
    "case does not count), in name order, into the ILB sprite library LIBRARY: a count\n"
    "byte, a 16-bit offset per sprite, then the sprites' bytes, less than 16 KB of data.\n"
    "Quote the mask, so that the shell does not expand it.\n",
    "the Quenor ILB generator", kOptions};

}  // namespace

int main(int argc, char** argv) {
  int code = 0;
  if (StartProgram(argc, argv, BreakMode::kEndsAtOnce, kAbout, &code)) return code;
  ConsoleOpen();
  bool depfile = ArgCount() == 2 && !DepfileName().empty();
  if (depfile && !HoldProductForDepfile(DepfileName(), Arg(2)))
    return UsageError(kAbout, "--depfile names the product itself");
  code = RunIlbgen();
  ConsoleFlush();
  if (code == kUsageExitCode && !MessagesForTools()) {  // for tools the one line was said
    return UsageError(kAbout, "needs two arguments, MASK and LIBRARY, not " +
                                  std::to_string(ArgCount()));
  }
  // With two arguments a run that ends here has written its library.
  if (code == 0 && depfile) WriteDepfile(kAbout.name, DepfileName(), Arg(2));
  return code;
}
