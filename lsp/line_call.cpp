// The call a line holds, recognised by the expander's own rules and cut into its parts,
// with the columns of the line it stands in, for the places the editor marks.
#include "lsp/line_call.h"

#include <string_view>

#include "expander/call_binding.h"
#include "expander/call_syntax.h"

bool CallInLine(const Text& line, LineCall* call) {
  char work[Text::kMax];
  CallSpan span;
  if (!RecogniseCall(line.data(), line.size(), work, &span)) return false;
  call->text = Text(span.text, span.length);
  call->name = Text(span.text, span.nameLength);
  CallParts parts;
  CutCall(span.text, span.length, &parts);
  call->object = Text(span.text, parts.objectLength);
  call->method = Text(parts.method.view());
  call->arguments = Text(parts.arguments.view());
  // The working copy leaves control characters and quoted text out; where it is a stretch
  // of the line the columns are exact, else the call name is looked for in the line.
  if (span.text >= line.data() && span.text < line.data() + line.size()) {
    call->begin = static_cast<size_t>(span.text - line.data());
    call->end = call->begin + span.length;
    return true;
  }
  size_t at = line.view().find(call->name.view());
  if (at == std::string_view::npos) {
    call->begin = 0;
    call->end = line.size();
  } else {
    call->begin = at;
    bool whole = line.view().substr(at).substr(0, call->text.size()) == call->text.view();
    call->end = at + (whole ? call->text.size() : call->name.size());
  }
  return true;
}
