// Emitting a macro body with its references substituted.
#include "expander/body_expansion.h"

#include "expander/expander_state.h"

bool ExpandCall(const Text&, LineList*) { return false; }
bool ExpandBody(LineList*, LineList*, LineList*) { return true; }
bool SubstituteLine(Text*, LineList*) { return true; }
bool FindReference(const Text&) { return false; }
bool LookupParameter(const Text&, Text*, LineList*) { return false; }
Text NewLocalLabel() { return Text(); }
bool IsIdentChar(char) { return false; }
