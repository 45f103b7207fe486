// Where messages go: DOS console lines to the console; warnings, and with --messages=gnu
// every message, as single lines on standard error, each distinct one once; or, for a
// caller that takes messages as data (a language server, a test), into its list.
#ifndef COMMON_REPORT_H_
#define COMMON_REPORT_H_

#include <vector>

#include "common/message.h"

// Shows message as the run's mode says, or keeps it (see KeepMessages).
// REQUIRES: options handled (the mode and the program's name are known).
void Report(const Message& message);

// From now on every message is appended to *list instead of being shown; nullptr shows
// them again. The list belongs to the caller.
void KeepMessages(std::vector<Message>* list);

#endif  // COMMON_REPORT_H_
