// Call resolution: a call name resolved once per run to its prepared definition (library
// found, defaults split, body cut into pieces), or remembered as having none.
#ifndef EXPANDER_CALL_RESOLUTION_H_
#define EXPANDER_CALL_RESOLUTION_H_

#include <string_view>

#include "common/text.h"
#include "expander/expander_state.h"

// The prepared definition of object.method, or nullptr when there is none. The first
// resolution of a name makes the lookup of FindMacro (the same probes and reads); later
// ones answer from memory. Valid until ForgetMacroLibraries.
const PreparedDefinition* ResolveCall(const Text& object, const Text& method);
// The same, for a caller that holds the name "object.method" already.
const PreparedDefinition* ResolveCall(std::string_view name, const Text& object,
                                      const Text& method);

#endif  // EXPANDER_CALL_RESOLUTION_H_
