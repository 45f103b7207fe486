// What a run says, as data for the editor: each error or warning the run's messages hold,
// with the line it is about and the places its notes name. The one place that reads the
// run's messages, so that it can follow their form.
#include "lsp/run_messages.h"

#include <set>

#include "common/wide_text.h"
#include "common/message.h"
#include "lsp/paths.h"

namespace {

// The English text of a message, without its place: as the one-line form says it.
std::string TextOf(const Message& message) {
  Message bare = message;
  bare.file.clear();
  bare.line = 0;
  bare.notes.clear();
  std::string text = GnuText(bare, "brismond");
  for (std::string_view kind : {"brismond: error: ", "brismond: warning: ", "brismond: note: "})
    if (text.compare(0, kind.size(), kind) == 0) text.erase(0, kind.size());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return EditorPathText(text);
}

// What on the message's line is meant when it gives no columns: the call, for the
// messages about one.
bool AboutCall(MessageId id) {
  return id == MessageId::kUnresolvedCall || id == MessageId::kCallSite || id == MessageId::kCallTrace;
}

RunPlace PlaceOf(const SourceAnalysis& analysis, const Message& message, std::string note) {
  RunPlace place;
  place.path = message.file.empty() ? analysis.path : AbsolutePath(analysis.folder, message.file);
  place.line = message.file.empty() ? 1 : message.line;
  place.column = message.column;
  place.endColumn = message.endColumn;
  place.callSite = AboutCall(message.id);
  place.note = std::move(note);
  return place;
}

}  // namespace

std::string EditorPathText(std::string_view path) { return NameFromWide(WideFromName(path)); }

void CollectRunProblems(SourceAnalysis* analysis, std::vector<RunProblem>* problems) {
  problems->clear();
  ExpanderState* run = analysis->run.get();
  if (!run) return;
  std::set<std::string> seen;  // each distinct message once, as the one-line form says them
  for (const Message& message : run->messages) {
    std::string gnu = GnuText(message, "brismond");
    // Notes stand with their messages; a DOS-only message (the unresolved report's
    // heading) has no English form: each call name left has its own error.
    if (message.kind == MessageKind::kNote || gnu.empty() || !seen.insert(gnu).second) continue;
    RunProblem problem;
    problem.warning = message.kind == MessageKind::kWarning;
    problem.text = TextOf(message);
    problem.places.push_back(PlaceOf(*analysis, message, problem.text));
    for (const Message& note : message.notes) {
      RunPlace place = PlaceOf(*analysis, note, TextOf(note));
      bool again = false;  // a call site the line itself already names
      for (const RunPlace& named : problem.places) again |= named.path == place.path && named.line == place.line;
      if (!again) problem.places.push_back(std::move(place));
    }
    problems->push_back(std::move(problem));
  }
}
