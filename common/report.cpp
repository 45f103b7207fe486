// Messages shown: the console for DOS lines, standard error for the single-line form, and
// the set of what standard error has been told, so that nothing is said twice there.
#include "common/report.h"

#include <string>

#include "common/common_state.h"
#include "common/console.h"
#include "common/options.h"
#include "common/os.h"

namespace {

// Standard error: a failure to write it cannot be told anywhere, and the exit code says it.
void SayOnce(const std::string& text) {
  if (text.empty() || !common.messagesSaid.insert(text).second) return;
  OsWriteAll(OsStandardError(), text.data(), text.size());
}

}  // namespace

void Report(const Message& message) {
  if (common.keptMessages) {
    common.keptMessages->push_back(message);
    return;
  }
  // Warnings and the trace are for standard error in either mode; DOS never showed them.
  if (MessagesForTools() || message.kind == MessageKind::kWarning ||
      message.id == MessageId::kCallTrace) {
    SayOnce(GnuText(message, common.programName ? common.programName : ""));
    return;
  }
  for (const std::string& line : DosLines(message)) ConsoleLine(line);
}

void KeepMessages(std::vector<Message>* list) { common.keptMessages = list; }
