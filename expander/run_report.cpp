// The messages of a run, made as data from the origins of the lines they are about, kept
// in the run and handed to common/report to be shown.
#include "expander/run_report.h"

#include <string>
#include <unordered_set>

#include "common/report.h"
#include "expander/call_syntax.h"

namespace {

// The name of file id as a message gives it: the path opened, "<stdin>" for standard input.
std::string FileName(const ExpanderState* run, uint16_t id) {
  if (id >= run->files.read.size()) return "";
  const SourceFile& file = run->files.read[id];
  return file.standardInput ? std::string("<stdin>") : file.name;
}

void Give(ExpanderState* run, Message message) {
  // Shown before it is stored, because the move on the next line empties the message. With the
  // console off it is still kept in the run.
  if (run->settings.console) Report(message);
  run->messages.push_back(std::move(message));
}

// Why name ("object.method") has no expansion: its reason words after the name.
std::vector<std::string> UnresolvedReason(ExpanderState* run, const std::string& name) {
  // "Video.Add" splits into "Video" and "Add". Without a dot, npos + 1 wraps to 0, so object and
  // method are both the whole name. Both are views into name and must not outlive it.
  size_t dot = name.find('.');
  std::string_view object = std::string_view(name).substr(0, dot);
  std::string_view method = std::string_view(name).substr(dot + 1);
  std::vector<std::string> places = LibraryPlaces(&run->libraries, object);
  for (const std::string& path : places) {
    // The first place that exists decides the reason; later ones are not consulted.
    if (!LibraryAt(&run->libraries, path)->exists) continue;
    FoundDefinition found;
    if (!LookUpDefinition(&run->libraries, &run->files, object, method, &found))
      return {"no definition", path};
    // Tested only once a definition is known to exist, so "fails" means that the definition was
    // found but its expansion failed.
    if (run->failedCalls.count(name)) return {"fails", path};
    return {"keeps calling", run->passBoundReached ? std::to_string(run->passes) : "stable"};
  }
  // No place exists, so all that were tried follow, as in "no library", "/proj/Sound.mac",
  // "/nowhere/bin/Sound.mac".
  std::vector<std::string> reason = {"no library"};
  reason.insert(reason.end(), places.begin(), places.end());
  return reason;
}

}  // namespace

void PlaceMessage(const ExpanderState* run, LineOrigin where, Message* message) {
  message->file = FileName(run, where.file);
  // A line number means nothing without its file, so it is dropped with the name. Standard input
  // keeps its line, since its name is "<stdin>".
  message->line = message->file.empty() ? 0 : where.line;
  for (LineOrigin site : CallChain(run->expansions, where)) {
    Message note;
    note.kind = MessageKind::kNote;
    note.id = MessageId::kCallSite;
    note.file = FileName(run, site.file);
    note.line = site.line;
    message->notes.push_back(std::move(note));
  }
}

void ReportFileNotFound(ExpanderState* run, std::string_view name, int err, LineOrigin where) {
  Message m;
  m.id = MessageId::kIncludeMissing;
  // An err of 0 is given as 2, the DOS number for file not found, so the message never carries 0.
  m.words = {std::string(name), std::to_string(err ? err : 2)};
  PlaceMessage(run, where, &m);
  Give(run, std::move(m));
}

void ReportUnboundReference(ExpanderState* run, std::string_view name, bool bindings,
                            uint32_t line_index, std::string_view line, LineOrigin where) {
  Message m;
  m.id = MessageId::kUnboundReference;
  // The words are read by position, so their order matters. They are copies, because the message
  // outlives the views passed in.
  m.words = {std::string(name), std::to_string(line_index), std::string(line),
             bindings ? "1" : "0"};
  PlaceMessage(run, where, &m);
  Give(run, std::move(m));
}

void ReportReplacementLimit(ExpanderState* run, std::string_view line, LineOrigin where) {
  Message m;
  m.id = MessageId::kReplacementLimit;
  m.words = {std::string(line)};
  PlaceMessage(run, where, &m);
  Give(run, std::move(m));
}

void ReportUnresolvedCalls(ExpanderState* run) {
  Message list;
  list.id = MessageId::kUnresolvedReport;
  // Repeated names stay in this list; only the errors below are limited to one per name.
  for (const UnresolvedCall& call : run->unresolved) list.words.push_back(call.name);
  Give(run, list);
  std::unordered_set<std::string> said;
  for (const UnresolvedCall& call : run->unresolved) {
    if (!said.insert(call.name).second) continue;
    Message m;
    m.id = MessageId::kUnresolvedCall;
    m.words = {call.name};
    std::vector<std::string> reason = UnresolvedReason(run, call.name);
    m.words.insert(m.words.end(), reason.begin(), reason.end());
    // At the first line of the final text that holds it.
    LineOrigin where = call.where;
    char work[Text::kMax];
    for (const LineNode* node = run->text.head; node; node = node->next) {
      CallSpan span;
      if (node->kind != kUnclassified) continue;  // known to hold no call
      const char* bytes = LineBytes(node);
      if (!RecogniseCall(bytes, node->length, work, &span)) continue;
      // Only the name is compared, so a call with other arguments also matches.
      if (std::string_view(span.text, span.nameLength) != call.name) continue;
      where = node->origin;
      // The span may point into work instead of the line, and then has no column. Otherwise
      // columns count from 1 and the end is exclusive: 13 bytes at offset 1 give 2 and 15.
      if (span.text >= bytes && span.text < bytes + node->length) {  // the call as it stands
        m.column = static_cast<uint16_t>(span.text - bytes + 1);
        m.endColumn = static_cast<uint16_t>(m.column + span.length);
      }
      break;
    }
    // Placed only after the search, which may have changed where.
    PlaceMessage(run, where, &m);
    Give(run, std::move(m));
  }
}

void ReportCallTrace(ExpanderState* run, uint32_t pass, std::string_view call,
                     uint16_t definition_file, uint32_t header_line,
                     const std::vector<std::string>& values, LineOrigin where) {
  Message m;
  m.kind = MessageKind::kNote;
  m.id = MessageId::kCallTrace;
  m.words = {std::to_string(pass), std::string(call),
             FileName(run, definition_file) + ":" + std::to_string(header_line)};
  // The values come last because their number varies; the three words before them keep fixed
  // positions.
  m.words.insert(m.words.end(), values.begin(), values.end());
  PlaceMessage(run, where, &m);
  Give(run, std::move(m));
}
