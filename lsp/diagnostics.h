// The diagnostics of a source: its run's problems placed in the document (at the line
// itself, or at the call site or include line of the document that led to it), with the
// other places as related information.
#ifndef LSP_DIAGNOSTICS_H_
#define LSP_DIAGNOSTICS_H_

#include "lsp/analysis.h"
#include "lsp/json.h"

// The publishDiagnostics params of the analysed source.
Json SourceDiagnostics(SourceAnalysis* analysis, DocumentStore* documents, long long version);

#endif  // LSP_DIAGNOSTICS_H_
