// brismond: the Quenor macro expander. Turns a macro-assembly source into plain assembly.
#include "common/command_line.h"
#include "expander/driver.h"

int main(int argc, char** argv) {
  CommandLineInit(argc, argv);
  return RunExpander();
}
