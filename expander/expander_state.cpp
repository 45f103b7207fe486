// The run's record: made for a run, dropped with everything it holds.
#include "expander/expander_state.h"

void Init(ExpanderState* run, const RunSettings& settings) {
  run->settings = settings;
  Init(&run->storage);
  Init(&run->files, &run->settings.memoryFiles);
  Init(&run->expansions);
  Init(&run->libraries, run->settings.source, run->settings.libraryDirs,
       run->settings.programPath);
  run->resolved.byName.clear();
  Init(&run->text, &run->storage);
  run->recognised = RecognisedCalls();
  run->room = ExpansionRoom();
  run->labelCounter = 0;
  run->messages.clear();
  run->unresolved.clear();
  run->failedCalls.clear();
  run->passes = 0;
  run->passBoundReached = false;
}

// The lists' nodes all live in the run's storage and go with it, unwalked: a run that
// ended in the middle of an operation may leave a list half linked.
void Done(ExpanderState* run) {
  run->resolved.byName.clear();  // prepared definitions point into the libraries
  Done(&run->libraries);
  Done(&run->expansions);
  Done(&run->files);
  run->recognised = RecognisedCalls();
  run->room = ExpansionRoom();
  Done(&run->storage);
  Init(&run->text, &run->storage);
}
