// The one ExpanderState of the run.
#include "expander/expander_state.h"

ExpanderState state;

void ResetExpanderState() {
  state = ExpanderState{};
  Init(&state.sourceLines);
  Init(&state.passOutput);
  Init(&state.previousCalls);
  Init(&state.repeatedCalls);
  Init(&state.boundParams);
  Init(&state.macroBody);
  state.reportMissing = true;
}
