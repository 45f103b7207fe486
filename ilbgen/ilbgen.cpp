// ilbgen: packs every file that a wildcard mask matches into one ILB sprite library.
// Usage: ilbgen <mask> <library>; the work is in ilb_library.
#include "common/command_line.h"
#include "common/console.h"
#include "common/program_end.h"
#include "common/depfile.h"
#include "common/options.h"
#include "ilbgen/ilb_library.h"

namespace {

const ProgramAbout kAbout = {
    "ilbgen", "[--depfile=FILE] [--messages=gnu] MASK LIBRARY",
    "Packs every file that the DOS wildcard MASK matches (*.spr, sprites\\*.spr, A?.SPR;\n"
    "case does not count), in name order, into the ILB sprite library LIBRARY: a count\n"
    "byte, a 16-bit offset per sprite, then the sprites' bytes, less than 16 KB of data.\n",
    true};

}  // namespace

int main(int argc, char** argv) {
  CommandLineInit(argc, argv);
  int code = 0;
  if (HandleOptions(kAbout, &code)) return code;
  ConsoleOpen();
  BreakEndsAtOnce();
  code = RunIlbgen();
  // With two arguments a run that ends here has written its library; else it showed usage.
  if (code == 0 && ArgCount() == 2 && !DepfileName().empty())
    WriteDepfile(DepfileName(), Arg(2));
  ConsoleFlush();
  return code;
}
