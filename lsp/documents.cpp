// The documents the editor has open: their text as the tools read it (CP866 bytes), kept up
// to date by whole and incremental changes, and their lines as the protocol counts them.
#include "lsp/documents.h"

#include "lsp/uri.h"

// Keeps the store's documents in step with the editor's messages, each keyed by its URI.
// OpenDocument and ChangeDocument turn the editor's UTF-8 into CP866 bytes and index the line
// starts afresh, and RangeOffsets reads that index to turn line and character into byte offsets,
// so bytes and index must change together. The pointers handed out lead into the map itself: they
// outlast other documents' opening and closing, but not CloseDocument on their own.
bool IsLibraryName(std::string_view path) {
  if (path.size() < 4) return false;
  std::string_view tail = path.substr(path.size() - 4);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return tail[0] == '.' && lower(tail[1]) == 'm' && lower(tail[2]) == 'a' && lower(tail[3]) == 'c';
}

Document* FindDocument(DocumentStore* store, std::string_view uri) {
  auto it = store->byUri.find(uri);
  return it == store->byUri.end() ? nullptr : &it->second;
}

// Walks the whole map, as it is keyed by URI and not by path. The comparison is exact, case
// included, and a document without a path never matches, even when an empty path is sought.
Document* FindDocumentByPath(DocumentStore* store, std::string_view path) {
  for (auto& [uri, document] : store->byUri)
    if (!document.path.empty() && document.path == path) return &document;
  return nullptr;
}

Document* OpenDocument(DocumentStore* store, const Json& item) {
  const Json* uri = JsonMember(item, "uri");
  const Json* text = JsonMember(item, "text");
  if (!uri || !uri->is_string() || !text || !text->is_string()) return nullptr;
  Document document;
  document.uri = uri->get_ref<const std::string&>();
  // An empty path marks a document that has no file; the library test below then goes by the URI's
  // ending instead.
  if (!PathFromUri(document.uri, &document.path)) document.path.clear();
  document.version = JsonInteger(item, "version", 0);
  document.library = IsLibraryName(document.path.empty() ? document.uri : document.path);
  document.bytes = Cp866FromUtf8(text->get_ref<const std::string&>());
  IndexLineStarts(document.bytes, &document.lines);
  // The key is copied from document.uri before the move empties it. Reopening assigns into the
  // existing entry, so earlier pointers to it stay valid and see the new text.
  Document& stored = store->byUri[document.uri];
  stored = std::move(document);
  return &stored;
}

bool ReadPosition(const Json& value, TextPosition* position) {
  long long line = JsonInteger(value, "line", -1);
  long long character = JsonInteger(value, "character", -1);
  // The -1 default makes a missing number fail here. The upper bound comes before the narrowing,
  // which would turn 4294967296 into 0.
  if (line < 0 || character < 0 || line > 0xFFFFFFFFll || character > 0xFFFFFFFFll) return false;
  position->line = static_cast<uint32_t>(line);
  position->character = static_cast<uint32_t>(character);
  return true;
}

bool RangeOffsets(const Document& document, const Json& range, size_t* start, size_t* end) {
  TextPosition from, to;
  const Json* start_value = JsonMember(range, "start");
  const Json* end_value = JsonMember(range, "end");
  if (!start_value || !end_value || !ReadPosition(*start_value, &from) || !ReadPosition(*end_value, &to))
    return false;
  *start = OffsetAt(document.bytes, document.lines, from);
  *end = OffsetAt(document.bytes, document.lines, to);
  // Callers take end - start as an unsigned length, which would wrap to a huge count if end were
  // smaller.
  if (*end < *start) *end = *start;
  return true;
}

Document* ChangeDocument(DocumentStore* store, const Json& params) {
  const Json* item = JsonMember(params, "textDocument");
  const Json* changes = JsonMember(params, "contentChanges");
  if (!item || !changes || !changes->is_array()) return nullptr;
  Document* document = FindDocument(store, JsonString(*item, "uri"));
  if (!document) return nullptr;
  for (const Json& change : *changes) {
    const Json* text = JsonMember(change, "text");
    if (!text || !text->is_string()) continue;
    std::string bytes = Cp866FromUtf8(text->get_ref<const std::string&>());
    const Json* range = JsonMember(change, "range");
    size_t start = 0, end = 0;
    if (!range) {
      document->bytes = std::move(bytes);
    } else if (RangeOffsets(*document, *range, &start, &end)) {
      document->bytes.replace(start, end - start, bytes);
    } else {
      continue;
    }
    IndexLineStarts(document->bytes, &document->lines);
  }
  document->version = JsonInteger(*item, "version", document->version);
  return document;
}

void CloseDocument(DocumentStore* store, std::string_view uri) {
  auto it = store->byUri.find(uri);
  if (it != store->byUri.end()) store->byUri.erase(it);
}

Json PositionJson(TextPosition position) {
  return Json{{"line", position.line}, {"character", position.character}};
}

Json RangeJson(TextPosition start, TextPosition end) {
  return Json{{"start", PositionJson(start)}, {"end", PositionJson(end)}};
}
