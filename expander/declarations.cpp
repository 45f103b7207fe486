// Data declarations rewritten as "db " and "dw " lines.
#include "expander/declarations.h"

#include "expander/expander_state.h"

Text DeclaredType(const Text&) { return Text(); }
Text SplitDeclaration(const Text&) { return Text(); }
bool ConvertDeclaration(const Text&, LineList*) { return false; }
