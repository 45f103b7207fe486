// Macro library lookup: the definition of Object.Method in "Object.mac", beside the source
// first and beside the program only when that file cannot be opened.
#ifndef EXPANDER_MACRO_LIBRARY_H_
#define EXPANDER_MACRO_LIBRARY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "expander/line_list.h"

// Reads state.objectName and state.methodName; on true state.macroBody holds the
// definition (name = header line); on false macroBody is not alive.
bool FindMacro();
// True when the file can be opened for reading.
bool FileExists(std::string_view path);
// The directory part of command-line argument n (0 is the program's own path), whole.
std::string ArgumentDirectory(uint16_t n);
// The part of the line in front of its first "(", or the whole line.
Text HeaderName(const Text& line);
// Scans the file for the definition of name; appends its body to body and sets
// body->name to the header line. True when a complete definition was read.
bool ReadMacroDefinition(std::string_view path, const Text& name, LineList* body);

// Libraries are read once per run and kept; this forgets them and every probe, so the
// next lookup reads the files again (tests that rewrite a library).
void ForgetMacroLibraries();

#endif  // EXPANDER_MACRO_LIBRARY_H_
