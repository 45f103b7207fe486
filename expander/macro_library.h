// Macro library lookup: the definition of Object.Method in "Object.mac", beside the source
// first and beside the program only when that file cannot be opened.
#ifndef EXPANDER_MACRO_LIBRARY_H_
#define EXPANDER_MACRO_LIBRARY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "expander/expander_state.h"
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

// A definition found in a library: views of its header line and of its body lines, which
// live as long as the library (until ForgetMacroLibraries).
struct FoundDefinition {
  ByteView header;
  std::vector<ByteView> body;
};
// The lookup of FindMacro for object and method, with the same probes of the same files,
// filling found instead of macroBody. Each library file is probed and read at most once
// per run. REQUIRES: the command line stays as it is until ForgetMacroLibraries.
bool LookUpDefinition(const Text& object, const Text& method, FoundDefinition* found);

// Forgets every library, probe and resolved call, so the next lookup reads the files
// again (tests that rewrite a library or change the command line).
void ForgetMacroLibraries();

#endif  // EXPANDER_MACRO_LIBRARY_H_
