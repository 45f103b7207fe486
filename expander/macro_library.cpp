// Finding a macro definition in its library file.
#include "expander/macro_library.h"

#include "expander/expander_state.h"

bool FindMacro() { return false; }
bool FileExists(const Text&) { return false; }
Text ArgumentDirectory(uint16_t) { return Text(); }
Text HeaderName(const Text& line) { return line; }
bool ReadMacroDefinition(const Text&, const Text&, LineList*) { return false; }
