// The expander's run and its passes: includes appended in each pass, every other line
// offered to the declaration converter and then to the call expander.
#include "expander/driver.h"

#include <csetjmp>

#include "common/command_line.h"
#include "common/common_state.h"
#include "common/console.h"
#include "common/dos_file.h"
#include "common/options.h"
#include "common/program_end.h"
#include "common/report.h"
#include "expander/body_expansion.h"
#include "expander/declarations.h"
#include "expander/line_markers.h"
#include "expander/repeated_calls.h"
#include "expander/run_report.h"

namespace {

const char kBanner[] = "Brismond 1.03/DOS";

// The output of a run whose text ended empty: the file is made empty, not left stale.
void SaveOutput(const LineList* lines, std::string_view name) {
  if (Count(lines) > 0) {
    SaveToFile(lines, name);
    return;
  }
  DosFile file;
  DosCreate(name, &file);
  DosClose(&file);
}

// Opens the file an include line names: as named, else, when it does not exist (and the
// name is relative), the first that exists of DIR/NAME for each include folder. The error
// of the open as named when none can be opened.
int OpenInclude(ExpanderState* run, std::string_view name, LineOrigin origin, DosFile* file,
                uint16_t* id) {
  int err = TryOpenSource(&run->files, name, FileRole::kInclude, origin, file, id);
  if ((err != 2 && err != 3) || DosNameIsAbsolute(name)) return err;
  for (const std::string& directory : run->settings.includeDirs) {
    std::string path = DosNameInFolder(directory, name);
    int in_folder = TryOpenSource(&run->files, path, FileRole::kInclude, origin, file, id);
    if (in_folder != 2 && in_folder != 3) return in_folder;
  }
  return err;
}

// Appends the lines of the file an include line names (the line at origin); a file that
// cannot be opened ends the run (exit 1). handled: lines that the pass has taken from the
// front of the list, which count towards its 65535 lines as if they were still in it. A
// name that was cut is no file's; one that ends at a NUL before the cut was not cut.
void LoadInclude(ExpanderState* run, std::string_view name, bool cut, LineOrigin origin,
                 LineList* list, uint32_t handled) {
  DosFile* file = &run->files.reading;
  uint16_t id = LineOrigin::kNoFile;
  bool name_cut = cut && name.find('\0') == std::string_view::npos;
  int err = name_cut ? 0 : OpenInclude(run, name, origin, file, &id);
  if (name_cut || err != 0) {
    ReportFileNotFound(run, name, err, origin);
    EndProgram(1);
  }
  AppendFileLines(list, file, id, handled);
  DosClose(file);
}

// The line's call, recognised by the collection before the pass (calls, from next_call
// on) or, for a line it did not see, now; empty when the line holds none.
std::string_view CallOf(const LineNode* node, uint32_t i, const RecognisedCalls& calls,
                        size_t* next_call, char* work) {
  if (node->kind == kNoCall) return {};  // its bytes hold no ".": no call
  const char* bytes = LineBytes(node);
  if (i < calls.lineCount) {
    // Calls recognised in include lines are passed over: those lines were included.
    while (*next_call < calls.calls.size() && calls.calls[*next_call].line < i) ++*next_call;
    if (*next_call >= calls.calls.size() || calls.calls[*next_call].line != i) return {};
    const RecognisedCall& call = calls.calls[(*next_call)++];
    const char* text = call.at & RecognisedCall::kInLine
                           ? bytes + (call.at & ~RecognisedCall::kInLine)
                           : calls.bytes.data() + call.at;
    return std::string_view(text, call.length);
  }
  CallSpan span;
  if (!RecogniseCall(bytes, node->length, work, &span)) return {};
  return std::string_view(span.text, span.length);
}

// Where a hosted run's ends jump back to: the one process-wide value of the expander, set
// only while RunExpansionHosted runs.
std::jmp_buf* hostedEnd;
int hostedCode;

[[noreturn]] void EndHostedRun(int code) {
  hostedCode = code;
  std::longjmp(*hostedEnd, 1);
}

}  // namespace

std::string ChangeExtension(std::string_view file_name, std::string_view extension) {
  size_t last_part = DosDirectoryPart(file_name).size();
  size_t dot = file_name.rfind('.');
  std::string name(file_name);
  if (dot != std::string_view::npos && dot >= last_part) name.resize(dot + 1);
  return name.append(extension);
}

void ExpandPass(ExpanderState* run, LineList* source, LineList* output,
                const RecognisedCalls& calls) {
  size_t next_call = 0;  // the first recognised call not yet reached
  char work[Text::kMax];
  // Line i is the first of source; included lines are appended behind the rest.
  for (uint32_t i = 0; source->head; ++i) {
    LineNode* node = source->head;
    const char* bytes = LineBytes(node);
    size_t n = node->length;
    if (node->kind == kPlainLine) {  // classified by an earlier pass: it passes as it is
      MoveFirstLine(source, output);
      continue;
    }
    if (n > 0 && bytes[0] == '#') {
      LoadInclude(run, std::string_view(bytes + 1, n - 1), node->cut, node->origin, source, i);
      DropFirstLine(source);
      continue;
    }
    if (ConvertDeclaration(bytes, n, node->origin, output)) {
      DropFirstLine(source);
      continue;
    }
    std::string_view call_text = CallOf(node, i, calls, &next_call, work);
    bool is_call = !call_text.empty();  // a call text is never empty: it holds a "."
    if (is_call && ExpandCall(run, call_text, i, node->origin, output)) {
      DropFirstLine(source);
      continue;
    }
    if (!is_call) node->kind = kPlainLine;
    MoveFirstLine(source, output);
  }
}

void ExpandUntilStable(ExpanderState* run, LineList* first_calls) {
  RecognisedCalls* calls = &run->recognised;
  LineList current_calls, previous_calls, output;
  Init(&current_calls, &run->storage);
  Init(&previous_calls, &run->storage);
  Init(&output, &run->storage);
  uint16_t stable_count = 0;
  for (int passes = 0;; ++passes) {
    CheckBreak();
    if (passes == 0 && first_calls) {
      TakeFrom(&current_calls, first_calls);  // collected already, into calls too
    } else {
      Done(&current_calls);
      CollectCalls(&run->text, &current_calls, calls);
    }
    if (Count(&current_calls) == 0) break;
    if (Equals(&previous_calls, &current_calls)) ++stable_count; else stable_count = 0;
    // Given up: the calls of the collection before the last pass are left, or at the pass
    // bound (a runaway expansion), those of this latest collection.
    run->passes = passes;
    run->passBoundReached = passes == kMaxPasses;
    if (stable_count == 2 || passes == kMaxPasses) {
      const LineList* left = passes == kMaxPasses ? &current_calls : &previous_calls;
      for (const LineNode* node = left->head; node; node = node->next)
        run->unresolved.push_back(
            UnresolvedCall{std::string(LineBytes(node), node->length), node->origin});
      break;
    }
    ExpandPass(run, &run->text, &output, *calls);
    TakeFrom(&run->text, &output);  // the pass's output becomes the text; output is empty again
    TakeFrom(&previous_calls, &current_calls);
  }
  Done(&current_calls);
  Done(&previous_calls);
}

namespace {
// The run itself: load, listing, passes, then the product or the report of what is left.
int ExpandAndSave(ExpanderState* run);
}  // namespace

int RunExpansion(ExpanderState* run) {
  // A run that shows nothing keeps what the platform layer says too (a reader's warnings,
  // a run-time error) among its messages, as data.
  if (!run->settings.console) KeepMessages(&run->messages);
  int code = ExpandAndSave(run);
  if (!run->settings.console) KeepMessages(nullptr);
  return code;
}

namespace {

int ExpandAndSave(ExpanderState* run) {
  DosFile* file = &run->files.reading;
  uint16_t id = LineOrigin::kNoFile;
  OpenSource(&run->files, run->settings.source, FileRole::kSource, file, &id);
  AppendFileLines(&run->text, file, id, 0);
  DosClose(file);
  // The loaded text is collected once: the listing and the first pass both use it.
  LineList loaded_calls, listing;
  Init(&loaded_calls, &run->storage);
  Init(&listing, &run->storage);
  CollectCalls(&run->text, &loaded_calls, &run->recognised);
  ThinOutRepeatedCalls(&loaded_calls, &listing,
                       run->settings.writeFiles ? run->settings.listing : std::string_view());
  Done(&listing);
  ExpandUntilStable(run, &loaded_calls);
  Done(&loaded_calls);
  if (!run->unresolved.empty()) {
    ReportUnresolvedCalls(run);
    return 1;  // no product: a build script must be able to stop here
  }
  if (run->settings.writeFiles) {
    std::string name = run->settings.output.empty()
                           ? ChangeExtension(run->settings.source, "asm")
                           : run->settings.output;
    if (run->settings.lineMarkers) SaveWithLineMarkers(run, name); else SaveOutput(&run->text, name);
  }
  return 0;
}

}  // namespace

int RunExpansionHosted(ExpanderState* run) {
  std::jmp_buf end;
  hostedEnd = &end;
  SetEndHandler(EndHostedRun);
  int code = 0;
  if (setjmp(end) == 0) {
    code = RunExpansion(run);
  } else {
    code = hostedCode;
    ResetCommonState();
  }
  SetEndHandler(nullptr);
  hostedEnd = nullptr;
  return code;
}

RunSettings SettingsFromCommandLine() {
  RunSettings settings;
  if (ArgCount() > 0) settings.source = std::string(Arg(1));
  settings.programPath = std::string(Arg(0));
  settings.lineMarkers = OptionGiven("line-markers");
  settings.trace = OptionGiven("trace");
  return settings;
}

int RunProgram(ExpanderState* run) {
  ConsoleOpen();
  ConsoleLine(kBanner);
  if (ArgCount() == 0) return 0;
  return RunExpansion(run);
}
