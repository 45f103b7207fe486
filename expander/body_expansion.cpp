// Body expansion: a call line replaced by its macro's body, with "@" references to
// parameters substituted and "@L" names turned into run-wide unique labels AGL0, AGL1, ...
#include "expander/body_expansion.h"

#include <string>

#include "common/console.h"
#include "expander/call_binding.h"
#include "expander/call_syntax.h"
#include "expander/expander_state.h"
#include "expander/macro_library.h"

namespace {

// Each replacement is scanned again, so a value that refers to itself would rewrite the
// line for ever; past this many replacements the line fails as a source line fault.
constexpr int kMaxReplacements = 1000;

bool IsLocalLabelName(const Text& name) { return !name.empty() && name[0] == 'L'; }

void ReportFault(const Text& line) { ConsoleLine("source line fault:", line.view()); }

// A local-label name is bound to a new label the first time it is met in an expansion.
void BindLocalLabel(const Text& name, LineList* params) {
  Text unused;
  state.reportMissing = false;
  if (!LookupParameter(name, &unused, params)) {
    Add(params, name);
    Add(params, NewLocalLabel());
  }
  state.reportMissing = true;
}

}  // namespace

bool ExpandCall(const Text& line, LineList* out) {
  if (ParseCall(line).empty()) return false;
  state.objectName = CallObject(state.callText);
  state.methodName = CallMethod(state.callText);
  state.argumentText = CallArguments(state.callText);
  if (!FindMacro()) return false;
  BindParameters();
  bool expanded = ExpandBody(&state.macroBody, &state.boundParams, out);
  Done(&state.boundParams);
  Done(&state.macroBody);
  return expanded;
}

bool ExpandBody(LineList* body, LineList* params, LineList* out) {
  uint16_t n = Count(body);
  for (uint32_t i = 0; i < n; ++i) {
    Text line = Get(body, i);
    if (!SubstituteLine(&line, params)) return false;
    Add(out, line);
  }
  return true;
}

// Each pass replaces the leftmost reference and scans the line again from its start, so
// text brought in by a value is replaced in turn.
bool SubstituteLine(Text* line, LineList* params) {
  int replacements = 0;
  while (FindReference(*line)) {
    if (replacements == kMaxReplacements) {
      ReportFault(*line);
      return false;
    }
    if (IsLocalLabelName(state.refName)) BindLocalLabel(state.refName, params);
    Text value;
    if (!LookupParameter(state.refName, &value, params)) {
      ReportFault(*line);
      return false;
    }
    // The line becomes refPrefix + value + refSuffix; it already begins with refPrefix.
    line->Truncate(state.refPrefix.size());
    line->Append(value).Append(state.refSuffix);
    ++replacements;
  }
  return true;
}

bool FindReference(const Text& line) {
  state.refName.clear();
  size_t at = line.Find('@');
  if (at == Text::npos) return false;
  state.refPrefix.Assign(line.data(), at);
  size_t i = at + 1;
  while (i < line.size() && IsIdentChar(line[i])) ++i;
  state.refName.Assign(line.data() + at + 1, i - at - 1);
  if (i < line.size()) {
    if (line[i] == '!') ++i;  // the separator is dropped
    state.refSuffix.Assign(line.data() + i, line.size() - i);
    return true;  // an empty name too: it is never bound, so the line fails
  }
  if (state.refName.empty()) return false;  // an "@" at the very end stays
  state.refSuffix.clear();
  return true;
}

bool LookupParameter(const Text& key, Text* value, LineList* params) {
  uint16_t n = Count(params);
  if (n == 0) return false;
  for (uint32_t k = 0; k + 1 < n; k += 2) {
    if (LineEquals(params, k, key)) {
      *value = Get(params, k + 1);
      return true;
    }
  }
  if (state.reportMissing) {
    ConsoleLine("Macro:", key.str() + " not found");
    ConsoleLine("Source line:", std::to_string(state.currentLineIndex));
  }
  return false;
}

Text NewLocalLabel() {
  Text label = Text("AGL") + Text(std::to_string(state.labelCounter));
  ++state.labelCounter;
  return label;
}

bool IsIdentChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
