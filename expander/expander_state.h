// ExpanderState: the macro expander's process-wide state, one record for the whole run.
// Every field starts empty or zero, except reportMissing, which starts true.
#ifndef EXPANDER_EXPANDER_STATE_H_
#define EXPANDER_EXPANDER_STATE_H_

#include <cstdint>

#include "common/text.h"
#include "expander/line_list.h"

struct ExpanderState {
  LineList sourceLines;      // the text being expanded
  LineList passOutput;       // output of the current pass; empty between passes
  LineList previousCalls;    // call names before the previous pass; at the end, those left
  LineList repeatedCalls;    // the repeated-call listing (its only trace is temp.txt)
  uint16_t currentLineIndex;  // index in sourceLines of the line being handled
  uint16_t colonPos;         // 1-based position of a declaration's ":"
  Text declPrefix;           // text in front of a declaration's value
  Text objectName;           // object part of the call being expanded
  Text methodName;           // method part of that call
  Text argumentText;         // its argument text
  LineList boundParams;      // key/value pairs of one expansion
  LineList macroBody;        // the definition of one expansion; name = header line
  Text refPrefix;            // text in front of the reference being replaced
  Text refName;              // its name
  Text refSuffix;            // text behind it
  bool reportMissing;        // whether an unbound reference is reported
  int32_t labelCounter;      // number of the next local label, never reset
  Text callName;             // Object.Method of the last call recognised
  Text callText;             // whole text of the last call recognised
};

extern ExpanderState state;

// Sets every field to its start value (lists empty, reportMissing true).
// REQUIRES: no list of the state holds nodes (start of the run, or after Done).
void ResetExpanderState();

#endif  // EXPANDER_EXPANDER_STATE_H_
