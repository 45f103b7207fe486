// The expander's process-wide state: one instance of each record named in
// expander_state.h, the reset to the run's start values and the release of a whole run.
#include "expander/expander_state.h"

#include <utility>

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

void ReleaseExpanderState() {
  for (void*& free_nodes : lineStorage.freeNodes) free_nodes = nullptr;
  lineStorage.blockNext = nullptr;
  lineStorage.blockLeft = 0;
  lineStorage.blocksInUse = 0;
  // Swapped with fresh records, so that no container keeps the memory it had grown.
  MacroLibraries libraries;
  std::swap(macroLibraries, libraries);
  Expansion fresh_expansion;
  std::swap(expansion, fresh_expansion);
  RecognisedCalls calls;
  std::swap(recognisedCalls, calls);
  ResetExpanderState();
}
