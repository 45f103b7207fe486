// Cutting call texts and binding arguments to parameter numbers.
#include "expander/call_binding.h"

#include "expander/expander_state.h"

Text CallObject(const Text&) { return Text(); }
Text CallMethod(const Text&) { return Text(); }
Text CallArguments(const Text&) { return Text(); }
void SplitArguments(const Text&, LineList*) {}
void BindParameters() {}
