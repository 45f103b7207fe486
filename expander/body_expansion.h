// Body expansion: a call line replaced by its macro's body, with "@" references to
// parameters substituted and "@L" names turned into run-wide unique labels AGL0, AGL1, ...
#ifndef EXPANDER_BODY_EXPANSION_H_
#define EXPANDER_BODY_EXPANSION_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "expander/call_binding.h"
#include "expander/expander_state.h"
#include "expander/line_list.h"

// The call at call_text in the line at line_index of the pass's text (origin: that line's)
// is expanded: when it has a definition, its body lines are appended to out, each with the
// origin of its body line and the new expansion's number. True when the whole body was
// appended; false when the call has no definition (out untouched) or a body line failed
// (out holds the lines before it).
bool ExpandCall(ExpanderState* run, std::string_view call_text, uint32_t line_index,
                LineOrigin origin, LineList* out);

#endif  // EXPANDER_BODY_EXPANSION_H_
