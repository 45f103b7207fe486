// ilbgen: packs every file that a wildcard mask matches into one ILB sprite library.
// Usage: ilbgen <mask> <library>; the work is in ilb_library.
#include "common/command_line.h"
#include "common/console.h"
#include "common/program_end.h"
#include "ilbgen/ilb_library.h"

int main(int argc, char** argv) {
  CommandLineInit(argc, argv);
  ConsoleOpen();
  BreakEndsAtOnce();
  int code = RunIlbgen();
  ConsoleFlush();
  return code;
}
