// Body expansion: a call line replaced by its macro's body, with "@" references to
// parameters substituted and "@L" names turned into run-wide unique labels AGL0, AGL1, ...
#ifndef EXPANDER_BODY_EXPANSION_H_
#define EXPANDER_BODY_EXPANSION_H_

#include <string_view>

#include "common/text.h"
#include "expander/body_pieces.h"
#include "expander/line_list.h"

// True when the line held a call whose whole body was appended to out in its place.
bool ExpandCall(const Text& line, LineList* out);
// ExpandCall for a line whose call has been recognised already: callText is its call text.
bool ExpandRecognisedCall(std::string_view callText, LineList* out);
// Substitutes and appends each body line; false at the first line that fails.
bool ExpandBody(LineList* body, LineList* params, LineList* out);
// Replaces every reference in line; false when one cannot be bound.
bool SubstituteLine(Text* line, LineList* params);
// True when line holds a reference; sets state.refPrefix, refName and refSuffix.
bool FindReference(const Text& line);
// Finds key's value in params; reports a miss when state.reportMissing is true.
bool LookupParameter(const Text& key, Text* value, LineList* params);
// "AGL" and state.labelCounter, which then advances.
Text NewLocalLabel();

#endif  // EXPANDER_BODY_EXPANSION_H_
