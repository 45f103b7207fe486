// The record of one run of the expander: what its caller decided, and everything that
// lives exactly as long as the run. Every function that uses the run is handed it.
#ifndef EXPANDER_EXPANDER_STATE_H_
#define EXPANDER_EXPANDER_STATE_H_

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/message.h"
#include "expander/call_binding.h"
#include "expander/call_resolution.h"
#include "expander/call_syntax.h"
#include "expander/line_list.h"
#include "expander/line_storage.h"
#include "expander/macro_library.h"
#include "expander/origins.h"
#include "expander/source_files.h"

// What the caller of a run decides; the run never changes it.
struct RunSettings {
  std::string source;       // the source's DOS name
  std::string programPath;  // the program's own path: libraries are sought beside it too
  std::string output;       // the product's name; empty: the source's with extension "asm"
  std::string listing = "temp.txt";  // the repeated-call listing; empty: none is written
  std::vector<std::string> includeDirs;  // include files not found as named: DIR/NAME, in order
  std::vector<std::string> libraryDirs;  // libraries not beside the source: in each, in order
  bool writeFiles = true;   // false: the run writes no file at all
  bool console = true;      // false: the run shows nothing; its messages are only recorded
  bool lineMarkers = false; // the product carries nasm's %line markers
  bool trace = false;       // each call expanded is reported as a note
  std::vector<MemoryFile> memoryFiles;  // read from these bytes in place of the disk
};

// A call left in the text when the run gave up, with its line's origin.
struct UnresolvedCall {
  std::string name;  // "Object.Method"
  LineOrigin where;
};

struct ExpanderState {
  RunSettings settings;
  LineStorage storage;      // every line of the run
  SourceFiles files;        // the files read, in the order first read
  Expansions expansions;    // every expansion made
  MacroLibraries libraries;
  ResolvedCalls resolved;
  LineList text;            // the text being expanded; at the end, the product's lines
  // Memory the passes reuse, held here so that a run ended in the middle of its work (a
  // hosted one) leaves nothing allocated outside its record: the calls the last collection
  // recognised, for the pass after it; the binding list of the call being expanded.
  RecognisedCalls recognised;
  ExpansionRoom room;
  int32_t labelCounter;     // number of the next local label
  std::vector<Message> messages;           // in the order given, each with its place
  std::vector<UnresolvedCall> unresolved;  // the calls left, when the run gave up on them
  std::unordered_set<std::string> failedCalls;  // names whose expansion met a faulty line
  int passes;                // passes run
  bool passBoundReached;     // the run gave up at the pass bound, not on stable calls
};

// A run about to start under settings. REQUIRES: Done before the record is used again.
void Init(ExpanderState* run, const RunSettings& settings);
// Frees everything the run holds.
void Done(ExpanderState* run);

#endif  // EXPANDER_EXPANDER_STATE_H_
