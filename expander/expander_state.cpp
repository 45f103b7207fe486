// The expander's process-wide state: one instance of each record named in
// expander_state.h, and the reset to the run's start values.
#include "expander/expander_state.h"

ExpanderState state;
LineStorage lineStorage;
MacroLibraries macroLibraries;
Expansion expansion;
RecognisedCalls recognisedCalls;

void ResetExpanderState() {
  state = ExpanderState{};  // every list empty: no head, no tail, no lines
  state.reportMissing = true;
  expansion.bindings.clear();
  expansion.parameterCount = 0;
  recognisedCalls.calls.clear();
  recognisedCalls.bytes.clear();
}
