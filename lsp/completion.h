// Completion in a source: after "Object." the definitions of the library the lookup finds
// for Object; before the dot the objects whose libraries the lookup reaches.
#ifndef LSP_COMPLETION_H_
#define LSP_COMPLETION_H_

#include "lsp/analysis.h"
#include "lsp/json.h"

// The completion result (a list) at position of the analysed source.
Json CompletionAt(SourceAnalysis* analysis, DocumentStore* documents, TextPosition position);

#endif  // LSP_COMPLETION_H_
