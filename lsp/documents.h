// The documents the editor has open: their text as the tools read it (CP866 bytes), kept up
// to date by whole and incremental changes, and their lines as the protocol counts them.
#ifndef LSP_DOCUMENTS_H_
#define LSP_DOCUMENTS_H_

#include <map>
#include <string>
#include <string_view>

#include "lsp/json.h"
#include "lsp/text_positions.h"

struct Document {
  std::string uri;
  std::string path;  // the file the URI names; empty for a URI of another scheme
  long long version = 0;
  bool library = false;  // a macro library: its name ends in ".mac" (any case)
  std::string bytes;
  LineStarts lines;
};

struct DocumentStore {
  std::map<std::string, Document, std::less<>> byUri;
};

// True when the name is a macro library's: it ends in ".mac", in any case, as DOS names do.
bool IsLibraryName(std::string_view path);

// The document of uri, or nullptr when it is not open.
Document* FindDocument(DocumentStore* store, std::string_view uri);
// The open document whose file is path (as PathFromUri gives it), or nullptr.
Document* FindDocumentByPath(DocumentStore* store, std::string_view path);

// didOpen's textDocument item; returns the document, or nullptr when the item lacks a uri or
// text. A document opened again is replaced.
Document* OpenDocument(DocumentStore* store, const Json& item);
// didChange's params: each change in order, a whole text or a range replaced. Returns the
// document, or nullptr when it is not open or the params are not changes.
Document* ChangeDocument(DocumentStore* store, const Json& params);
// Forgets the document of uri.
void CloseDocument(DocumentStore* store, std::string_view uri);

// The byte range of a protocol range ({"start": ..., "end": ...}) in the document; false when
// the value is no range. An end in front of the start is the start.
bool RangeOffsets(const Document& document, const Json& range, size_t* start, size_t* end);
// The position of a protocol position value; false when the value is none.
bool ReadPosition(const Json& value, TextPosition* position);
Json PositionJson(TextPosition position);
Json RangeJson(TextPosition start, TextPosition end);

#endif  // LSP_DOCUMENTS_H_
