// The definitions a macro library offers, as its lookup finds them: for each method name a
// call can give, the first header line of that name with the end line that closes it.
#ifndef LSP_LIBRARY_DEFINITIONS_H_
#define LSP_LIBRARY_DEFINITIONS_H_

#include <cstdint>
#include <vector>

#include "common/text.h"
#include "lsp/analysis.h"

struct LibraryDefinition {
  Text method;
  Text header;          // the header line
  uint32_t headerLine;  // from 1
  uint32_t endLine;     // the line "." that ends it
};

// The definitions of the library text, in the order of their header lines. A name that no
// call can give (a comment line's, a body line's with a blank) is none; a header without
// an end line after it is none.
void ListLibraryDefinitions(const FileText& library, std::vector<LibraryDefinition>* definitions);

// The documentSymbol result of a library document.
Json LibrarySymbols(const Document& document);

#endif  // LSP_LIBRARY_DEFINITIONS_H_
