// The expander's run and its passes: includes appended in each pass, every other line
// offered to the declaration converter and then to the call expander.
#include "expander/driver.h"

#include "common/command_line.h"
#include "common/console.h"
#include "common/dos_file.h"
#include "common/program_end.h"
#include "common/text_file.h"
#include "expander/body_expansion.h"
#include "expander/call_syntax.h"
#include "expander/declarations.h"
#include "expander/expander_state.h"
#include "expander/repeated_calls.h"

namespace {

const char kBanner[] = "Brismond 1.03/DOS";
const char kUnresolved[] =
    "\x8D\xA5\xA2\xAE\xA7\xAC\xAE\xA6\xAD\xAE \xAD\xA0\xA9\xE2\xA8 "
    "\xAE\xAF\xE0\xA5\xA4\xA5\xAB\xA5\xAD\xA8\xA5:";

bool IsIncludeLine(const Text& line) { return !line.empty() && line[0] == '#'; }

// The output of a run whose text ended empty: the file is made empty, not left stale.
void SaveOutput(LineList* lines, std::string_view name) {
  if (Count(lines) > 0) {
    SaveToFile(lines, name);
    return;
  }
  DosFile file;
  DosCreate(name, &file);
  DosClose(&file);
}

}  // namespace

namespace {

// A run's first two collections, by the repeated-call listing and before the first pass,
// are of the same unchanged text: the first one's names answer the second at once.
struct FirstCollection {
  enum { kNotYet, kKept, kOver } stage = kNotYet;
  uint64_t version = 0;  // Version of the text collected
  LineList names;        // its call names
  Text callText;         // state.callText and callName as the collection left them
  Text callName;
};
FirstCollection first;

// Answers the collection from the kept names when the text is unchanged.
bool AnswerFromFirst(LineList* source, LineList* result) {
  if (first.stage != FirstCollection::kKept) return false;
  first.stage = FirstCollection::kOver;
  bool same = first.version == Version(source);
  if (same) {
    uint16_t count = Count(&first.names);
    for (uint32_t i = 0; i < count; ++i) Add(result, Get(&first.names, i));
    state.callText = first.callText;
    state.callName = first.callName;
  }
  Done(&first.names);
  return same;
}

void KeepAsFirst(LineList* source, LineList* names) {
  first.stage = FirstCollection::kKept;
  first.version = Version(source);
  Init(&first.names);
  CopyFrom(&first.names, names);
  first.callText = state.callText;
  first.callName = state.callName;
}

}  // namespace

void CollectCalls(LineList* source, LineList* result) {
  if (AnswerFromFirst(source, result)) return;
  bool keep = first.stage == FirstCollection::kNotYet && Count(result) == 0;
  uint16_t n = Count(source);
  for (uint32_t i = 0; i < n; ++i) {
    if (!LineHolds(source, i, '.')) continue;  // a call needs a "."; spares the copy
    if (!ParseCall(Get(source, i)).empty()) Add(result, state.callName);
  }
  if (keep) KeepAsFirst(source, result);
  else if (first.stage == FirstCollection::kNotYet) first.stage = FirstCollection::kOver;
}

void LoadInclude(const Text& file_name, LineList* list) {
  DosFile file;
  if (DosTryOpenRead(file_name.view(), &file) != 0) {
    ConsoleLine("file not found:", file_name.view());
    EndProgram(1);
  }
  while (!TextEnded(&file)) Add(list, ReadTextLine(&file));
  DosClose(&file);
}

std::string ChangeExtension(std::string_view file_name, std::string_view extension) {
  size_t last_part = file_name.find_last_of("\\/");
  last_part = last_part == std::string_view::npos ? 0 : last_part + 1;
  size_t dot = file_name.rfind('.');
  std::string name(file_name);
  if (dot != std::string_view::npos && dot >= last_part) name.resize(dot + 1);
  return name.append(extension);
}

void ExpandPass(LineList* source, LineList* output) {
  uint32_t n = Count(source);
  for (uint32_t i = 0; i < n; ++i) {
    Text line = Get(source, i);
    if (IsIncludeLine(line)) {
      LoadInclude(line.Sub(1), source);
      n = Count(source);
      continue;
    }
    state.currentLineIndex = static_cast<uint16_t>(i);
    if (ConvertDeclaration(line, output)) continue;
    if (ExpandCall(line, output)) continue;
    Add(output, line);
  }
}

void ExpandUntilStable(LineList* source, LineList* output) {
  LineList currentCalls;
  Init(&currentCalls);
  uint16_t stableCount = 0;
  for (int passes = 0;; ++passes) {
    CheckBreak();
    Clear(&currentCalls);
    CollectCalls(source, &currentCalls);
    if (Count(&currentCalls) == 0) {
      Done(&currentCalls);
      Clear(&state.previousCalls);
      return;
    }
    if (Equals(&state.previousCalls, &currentCalls)) ++stableCount; else stableCount = 0;
    if (stableCount == 2) break;
    if (passes == kMaxPasses) {
      // Runaway expansion: report the calls of this latest collection as left over.
      CopyFrom(&state.previousCalls, &currentCalls);
      break;
    }
    ExpandPass(source, output);
    TakeFrom(source, output);  // the pass's output replaces the text; output is empty again
    CopyFrom(&state.previousCalls, &currentCalls);
  }
  Done(&currentCalls);
}

int RunExpander() {
  ResetExpanderState();
  ConsoleOpen();
  BreakNoticedLater();
  ConsoleClearScreen();
  ConsoleLine(kBanner);
  if (ArgCount() == 0) return 0;
  Init(&state.sourceLines);
  Init(&state.passOutput);
  Init(&state.previousCalls);
  Init(&state.repeatedCalls);
  std::string_view source_name = Arg(1);
  LoadFromFile(&state.sourceLines, source_name);
  ListRepeatedCalls(&state.sourceLines, &state.repeatedCalls);
  ExpandUntilStable(&state.sourceLines, &state.passOutput);
  int exit_code = 0;
  if (Count(&state.previousCalls) > 0) {
    ConsoleLine(kUnresolved);
    uint16_t n = Count(&state.previousCalls);
    for (uint32_t i = 0; i < n; ++i) ConsoleLine(Get(&state.previousCalls, i).view());
    exit_code = 1;  // no product: a build script must be able to stop here
  } else {
    SaveOutput(&state.sourceLines, ChangeExtension(source_name, "asm"));
  }
  Done(&state.sourceLines);
  Done(&state.passOutput);
  Done(&state.previousCalls);
  Done(&state.repeatedCalls);
  return exit_code;
}
