// Where a call or include line of a source leads: its definition's header line or the
// included file (go to definition), and what the call is and becomes (hover).
#ifndef LSP_NAVIGATION_H_
#define LSP_NAVIGATION_H_

#include "lsp/analysis.h"
#include "lsp/json.h"

// The definition result at position of the analysed source: a Location, or null.
Json DefinitionAt(SourceAnalysis* analysis, DocumentStore* documents, TextPosition position);
// The hover result at position: the call's definition header and place, its parameters
// with their defaults and the arguments bound, the lines it expands to; or null.
Json HoverAt(SourceAnalysis* analysis, DocumentStore* documents, TextPosition position);

#endif  // LSP_NAVIGATION_H_
