// The product with nasm's %line markers: before the first line, and wherever a line's
// origin is not the line after the one before it, a marker names the file and line it came
// from (for a body line, its line in the macro library), so nasm's own messages point there.
#ifndef EXPANDER_LINE_MARKERS_H_
#define EXPANDER_LINE_MARKERS_H_

#include <string>
#include <string_view>

#include "expander/expander_state.h"

// Writes run->text to name (replaced whole, as every product) with its markers; an empty
// text makes an empty file. nasm reads "%line N+1 FILE" as "the next line is line N+1 of
// FILE, each further line one more", so the marker of line L of FILE is "%line L-1+1 FILE".
void SaveWithLineMarkers(const ExpanderState* run, std::string_view name);

#endif  // EXPANDER_LINE_MARKERS_H_
