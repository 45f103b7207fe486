// The messages of a run, kept as data and shown on the console.
#include "expander/run_report.h"

#include <string>

#include "common/console.h"

namespace {

void Record(ExpanderState* run, MessageKind kind, std::string_view text, LineOrigin where) {
  run->messages.push_back(RunMessage{kind, std::string(text), where});
}

}  // namespace

void ReportFileNotFound(ExpanderState* run, std::string_view name, LineOrigin where) {
  Record(run, MessageKind::kFileNotFound, name, where);
  if (run->settings.console) ConsoleLine("file not found:", name);
}

void ReportMacroNotFound(ExpanderState* run, std::string_view name, uint32_t line_index,
                         LineOrigin where) {
  Record(run, MessageKind::kMacroNotFound, name, where);
  if (!run->settings.console) return;
  ConsoleWrite("Macro:");
  ConsoleLine(name, " not found");
  ConsoleLine("Source line:", std::to_string(line_index));
}

void ReportSourceLineFault(ExpanderState* run, std::string_view line, LineOrigin where) {
  Record(run, MessageKind::kSourceLineFault, line, where);
  if (run->settings.console) ConsoleLine("source line fault:", line);
}
