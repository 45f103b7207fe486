// Call splitting and parameter binding: a call text cut into object, method and argument
// text, and the arguments bound to parameter numbers with the header line's defaults.
#ifndef EXPANDER_CALL_BINDING_H_
#define EXPANDER_CALL_BINDING_H_

#include "common/text.h"
#include "expander/line_list.h"

// The characters in front of the first "."; empty without one.
Text CallObject(const Text& text);
// The method part: after the nearest "." left of the argument list.
Text CallMethod(const Text& text);
// The text between the last ")" and the nearest "(" in front of it.
Text CallArguments(const Text& text);
// Appends a key/value pair ("1", value), ("2", value), ... per argument of text.
void SplitArguments(const Text& text, LineList* list);
// Leaves in state.boundParams the bindings of state.argumentText with the defaults of
// the header line in state.macroBody.name. REQUIRES: a successful FindMacro.
void BindParameters();

#endif  // EXPANDER_CALL_BINDING_H_
