// The expander's run and its passes: includes appended in each pass, every other line
// offered to the declaration converter and then to the call expander.
#include "expander/driver.h"

#include "common/command_line.h"
#include "common/console.h"
#include "common/dos_file.h"
#include "common/program_end.h"
#include "common/report.h"
#include "common/text_file.h"
#include "expander/body_expansion.h"
#include "expander/call_syntax.h"
#include "expander/declarations.h"
#include "expander/expander_state.h"
#include "expander/line_storage.h"
#include "expander/repeated_calls.h"

namespace {

const char kBanner[] = "Brismond 1.03/DOS";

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

void LoadInclude(const Text& file_name, LineList* list, uint32_t handled) {
  TextReader file;
  if (int err = TextTryOpen(file_name.view(), &file)) {
    Message m;
    m.id = MessageId::kIncludeMissing;
    m.words = {file_name.str(), std::to_string(err)};
    Report(m);
    EndProgram(1);
  }
  while (!TextEnded(&file)) {
    Text line = ReadTextLine(&file);
    if (handled + Count(list) >= LineList::kMaxLines) LineLimitStop();
    Add(list, line);
  }
  TextClose(&file);
}

std::string ChangeExtension(std::string_view file_name, std::string_view extension) {
  size_t last_part = file_name.find_last_of("\\/");
  last_part = last_part == std::string_view::npos ? 0 : last_part + 1;
  size_t dot = file_name.rfind('.');
  std::string name(file_name);
  if (dot != std::string_view::npos && dot >= last_part) name.resize(dot + 1);
  return name.append(extension);
}

void ExpandPass(LineList* source, LineList* output, const RecognisedCalls* calls) {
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
      LoadInclude(Text(bytes + 1, n - 1), source, i);
      DropFirstLine(source);
      continue;
    }
    state.currentLineIndex = static_cast<uint16_t>(i);
    if (ConvertDeclarationBytes(bytes, n, output)) {
      DropFirstLine(source);
      continue;
    }
    // The line's call, recognised by the collection before the pass or, for a line it did
    // not see, now.
    std::string_view call_text;
    if (node->kind == kNoCall) {
      // Its bytes hold no ".": no call.
    } else if (calls && i < calls->lineCount) {
      // Calls recognised in include lines are passed over: those lines were included.
      while (next_call < calls->calls.size() && calls->calls[next_call].line < i) ++next_call;
      if (next_call < calls->calls.size() && calls->calls[next_call].line == i) {
        const RecognisedCall& call = calls->calls[next_call++];
        const char* text = call.at & RecognisedCall::kInLine
                               ? bytes + (call.at & ~RecognisedCall::kInLine)
                               : calls->bytes.data() + call.at;
        call_text = std::string_view(text, call.length);
      }
    } else {
      CallSpan span;
      if (RecogniseCall(bytes, n, work, &span)) {
        state.callText.Assign(span.text, span.length);
        state.callName.Assign(span.text, span.nameLength);
        call_text = state.callText.view();
      }
    }
    bool is_call = !call_text.empty();  // a call text is never empty: it holds a "."
    if (is_call && ExpandRecognisedCall(call_text, output)) {
      DropFirstLine(source);
      continue;
    }
    if (!is_call) node->kind = kPlainLine;
    MoveFirstLine(source, output);
  }
}

void ExpandUntilStable(LineList* source, LineList* output, LineList* firstCalls) {
  LineList currentCalls;
  Init(&currentCalls);
  uint16_t stableCount = 0;
  for (int passes = 0;; ++passes) {
    CheckBreak();
    if (passes == 0 && firstCalls) {
      TakeFrom(&currentCalls, firstCalls);  // collected already, into recognisedCalls too
    } else {
      Clear(&currentCalls);
      CollectCalls(source, &currentCalls, &recognisedCalls);
    }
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
    ExpandPass(source, output, &recognisedCalls);
    TakeFrom(source, output);  // the pass's output becomes the text; output is empty again
    TakeFrom(&state.previousCalls, &currentCalls);
  }
  Done(&currentCalls);
}

int RunExpander() {
  ResetExpanderState();
  ConsoleOpen();
  BreakNoticedLater();
  ConsoleLine(kBanner);
  if (ArgCount() == 0) return 0;
  Init(&state.sourceLines);
  Init(&state.passOutput);
  Init(&state.previousCalls);
  Init(&state.repeatedCalls);
  std::string_view source_name = Arg(1);
  LoadFromFile(&state.sourceLines, source_name);
  // The loaded text is collected once: the listing and the first pass both use it.
  LineList loadedCalls;
  Init(&loadedCalls);
  CollectCalls(&state.sourceLines, &loadedCalls, &recognisedCalls);
  ThinOutRepeatedCalls(&loadedCalls, &state.repeatedCalls);
  ExpandUntilStable(&state.sourceLines, &state.passOutput, &loadedCalls);
  Done(&loadedCalls);
  int exit_code = 0;
  if (Count(&state.previousCalls) > 0) {
    Message report;
    report.id = MessageId::kUnresolvedReport;
    uint16_t n = Count(&state.previousCalls);
    for (uint32_t i = 0; i < n; ++i) report.words.push_back(Get(&state.previousCalls, i).str());
    Report(report);
    for (const std::string& name : report.words) {
      Message call;
      call.id = MessageId::kUnresolvedCall;
      call.words = {name};
      Report(call);
    }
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
