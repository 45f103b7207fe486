// The language server's dispatch: frames taken from the input, each message handed to its
// method, the protocol's life kept (initialize, shutdown, exit), and every answer framed.
#include "lsp/server.h"

#include "lsp/completion.h"
#include "lsp/diagnostics.h"
#include "lsp/json_rpc.h"
#include "lsp/library_definitions.h"
#include "lsp/navigation.h"
#include "lsp/paths.h"

#ifndef QUENOR_VERSION
#define QUENOR_VERSION "unknown"  // set by the build from the project's version
#endif

namespace {

// What a request's method gives: a result, or an error code with its message.
struct Reply {
  Json result;  // null unless set
  int errorCode = 0;
  std::string errorMessage;
};

using RequestMethod = void (*)(LspServer* server, const Json& params, Reply* reply);
using NotificationMethod = void (*)(LspServer* server, const Json& params);

// Everything sent is appended in order, so diagnostics published while a request is being worked
// on stand in front of its answer.
void Send(LspServer* server, const std::string& body) { server->output += FrameOf(body); }

// The code must not be 0: HandleRequest takes 0 as success and would send the result instead.
void Fail(Reply* reply, int code, std::string message) {
  reply->errorCode = code;
  reply->errorMessage = std::move(message);
}

// ---- Life ----

Json Capabilities() {
  // What the client may ask for. Each provider named here needs its method in kRequests, and the
  // sync kind must match what DidChange can take.
  return Json{
      {"positionEncoding", "utf-16"},
      {"textDocumentSync",
       {{"openClose", true}, {"change", 2 /* incremental */}, {"save", {{"includeText", false}}}}},
      {"definitionProvider", true},
      {"hoverProvider", true},
      {"completionProvider", {{"triggerCharacters", {"."}}}},
      {"documentSymbolProvider", true},
  };
}

// Settings are applied before the phase turns to running, so no source is analysed without them. A
// second initialize is refused and leaves settings and phase as they were.
void Initialize(LspServer* server, const Json& params, Reply* reply) {
  if (server->phase != ServerPhase::kStarting) {
    Fail(reply, kRpcInvalidRequest, "initialize was already received");
    return;
  }
  const Json* options = JsonMember(params, "initializationOptions");
  if (options) ReadSettings(*options, &server->settings);
  ApplyProcessSettings(server->settings);
  const Json* capabilities = JsonMember(params, "capabilities");
  const Json* text_document = capabilities ? JsonMember(*capabilities, "textDocument") : nullptr;
  const Json* publish = text_document ? JsonMember(*text_document, "publishDiagnostics") : nullptr;
  // Stays false unless the client says that it can show related places; a missing member anywhere
  // on the way counts as no.
  server->relatedInformation = publish && JsonBool(*publish, "relatedInformation", false);
  server->phase = ServerPhase::kRunning;
  reply->result = Json{{"capabilities", Capabilities()},
                       {"serverInfo", {{"name", "brismond-lsp"}, {"version", QUENOR_VERSION}}}};
}

void Shutdown(LspServer* server, const Json&, Reply*) { server->phase = ServerPhase::kShutDown; }

// The exit code is 0 only when shutdown came first, as the protocol lays down. Setting the phase
// ends the loops in ServeBytes and main.
void Exit(LspServer* server, const Json&) {
  server->exitCode = server->phase == ServerPhase::kShutDown ? 0 : 1;
  server->phase = ServerPhase::kExited;
}

void Ignore(LspServer*, const Json&) {}

// ---- Analysis ----

// Marks every open source whose analysis read the file at path (or is of it) out of date.
void MarkReaders(LspServer* server, const std::string& path) {
  // Paths are compared as text, so the caller must pass a normal one. Only sources that already
  // have an analysis are found here; Touched marks a newly opened one itself.
  for (const auto& [uri, analysis] : server->analyses)
    if (analysis->path == path || AnalysisRead(*analysis, path)) server->stale.insert(uri);
}

void Publish(LspServer* server, SourceAnalysis* analysis) {
  // The version tells the client which state of the text the diagnostics belong to; 0 stands in
  // when the document is not open.
  const Document* document = FindDocument(&server->documents, analysis->uri);
  long long version = document ? document->version : 0;
  SendNotification(server, "textDocument/publishDiagnostics",
                   SourceDiagnostics(analysis, &server->documents, version));
}

// Analyses every source that is out of date and publishes its diagnostics.
void AnalyseStale(LspServer* server) {
  std::set<std::string, std::less<>> stale;
  // The marks are taken out in one step, so the server's set is empty while the loop runs over its
  // own copy, and a source that is skipped below does not stay marked.
  stale.swap(server->stale);
  for (const std::string& uri : stale) {
    const Document* document = FindDocument(&server->documents, uri);
    // Closed documents, libraries and documents without a path get no analysis of their own. A
    // library's text is seen through the sources that read it.
    if (!document || document->library || document->path.empty()) continue;
    // A reference into the map, so filling it stores the analysis there. An existing object is
    // used again for the new run.
    std::unique_ptr<SourceAnalysis>& analysis = server->analyses[uri];
    if (!analysis) analysis = std::make_unique<SourceAnalysis>();
    AnalyseSource(server->settings, &server->documents, server->programPath, *document, analysis.get());
    Publish(server, analysis.get());
  }
}

// A document's text is new (opened, changed, saved): it and every source that read it.
void Touched(LspServer* server, const Document* document) {
  // Accepts null, so the handlers can pass on what opening, changing or finding a document gave
  // them. Editing a library marks the sources that read it but not the library itself.
  if (!document) return;
  if (!document->library) server->stale.insert(document->uri);
  if (!document->path.empty()) MarkReaders(server, NormalPath(document->path));
}

// The analysis of the source a request names, brought up to date; nullptr for a document
// that is not an open source.
SourceAnalysis* AnalysisFor(LspServer* server, const Json& params) {
  const Json* item = JsonMember(params, "textDocument");
  std::string uri = item ? JsonString(*item, "uri") : std::string();
  // Brings every marked source up to date, not just the one asked about, and publishes their
  // diagnostics. A request that follows a change in the same input is thus answered from the new
  // text.
  if (server->stale.count(uri)) AnalyseStale(server);
  auto it = server->analyses.find(uri);
  // The analysis stays owned by server->analyses; the pointer is good until the document is
  // closed.
  return it == server->analyses.end() ? nullptr : it->second.get();
}

bool PositionOf(const Json& params, TextPosition* position) {
  const Json* value = JsonMember(params, "position");
  return value && ReadPosition(*value, position);
}

// ---- Text sync ----

void DidOpen(LspServer* server, const Json& params) {
  const Json* item = JsonMember(params, "textDocument");
  if (item) Touched(server, OpenDocument(&server->documents, *item));
}

void DidChange(LspServer* server, const Json& params) { Touched(server, ChangeDocument(&server->documents, params)); }

void DidSave(LspServer* server, const Json& params) {
  const Json* item = JsonMember(params, "textDocument");
  // The client was told not to send the text with a save, so the document is looked up by its URI
  // and its readers are marked.
  if (item) Touched(server, FindDocument(&server->documents, JsonString(*item, "uri")));
}

void DidClose(LspServer* server, const Json& params) {
  const Json* item = JsonMember(params, "textDocument");
  if (!item) return;
  std::string uri = JsonString(*item, "uri");
  Document* document = FindDocument(&server->documents, uri);
  if (!document) return;
  // Copied now, because the document is not to be used once CloseDocument has run.
  std::string path = document->path.empty() ? std::string() : NormalPath(document->path);
  CloseDocument(&server->documents, uri);
  // The mark and the analysis go before MarkReaders runs below. Otherwise the closed source would
  // match its own path and be marked again.
  server->stale.erase(uri);
  // An empty list takes the source's problems off the editor's display. It is sent only if there
  // was an analysis, since nothing was published without one.
  if (server->analyses.erase(uri) > 0)
    SendNotification(server, "textDocument/publishDiagnostics", Json{{"uri", uri}, {"diagnostics", Json::array()}});
  if (!path.empty()) MarkReaders(server, path);  // they read the file from disk now
}

// Files changed on disk: every source is analysed again.
void DidChangeWatchedFiles(LspServer* server, const Json&) {
  // The list of changed files is not looked at. The sources are only marked here; the runs come
  // when the input has no whole frame left or a request needs one.
  for (const auto& [uri, analysis] : server->analyses) server->stale.insert(uri);
}

// ---- Requests on documents ----

void DocumentSymbols(LspServer* server, const Json& params, Reply* reply) {
  const Json* item = JsonMember(params, "textDocument");
  const Document* document = item ? FindDocument(&server->documents, JsonString(*item, "uri")) : nullptr;
  // Symbols are given for libraries only; any other document, or one that is not open, gets an
  // empty list rather than an error.
  reply->result = document && document->library ? LibrarySymbols(*document) : Json::array();
}

void Definition(LspServer* server, const Json& params, Reply* reply) {
  SourceAnalysis* analysis = AnalysisFor(server, params);
  TextPosition position;
  // With no analysis or no readable position the result stays null, which the client reads as
  // nothing found.
  if (analysis && PositionOf(params, &position)) reply->result = DefinitionAt(analysis, &server->documents, position);
}

void Hover(LspServer* server, const Json& params, Reply* reply) {
  SourceAnalysis* analysis = AnalysisFor(server, params);
  TextPosition position;
  if (analysis && PositionOf(params, &position)) reply->result = HoverAt(analysis, &server->documents, position);
}

void Completion(LspServer* server, const Json& params, Reply* reply) {
  SourceAnalysis* analysis = AnalysisFor(server, params);
  TextPosition position;
  // Set first, so that a document without an analysis gets an empty list instead of null.
  reply->result = Json::array();
  if (analysis && PositionOf(params, &position)) reply->result = CompletionAt(analysis, &server->documents, position);
}

struct RequestEntry {
  std::string_view method;
  RequestMethod run;
};
struct NotificationEntry {
  std::string_view method;
  NotificationMethod run;
};

// The requests the server answers. Names are matched exactly, and a request not listed gets the
// method-not-found error.
constexpr RequestEntry kRequests[] = {
    {"initialize", Initialize},
    {"shutdown", Shutdown},
    {"textDocument/documentSymbol", DocumentSymbols},
    {"textDocument/definition", Definition},
    {"textDocument/hover", Hover},
    {"textDocument/completion", Completion},
};

// Notifications that need no work are listed with Ignore, which shows that they are known and left
// alone on purpose.
constexpr NotificationEntry kNotifications[] = {
    {"initialized", Ignore},
    {"exit", Exit},
    {"textDocument/didOpen", DidOpen},
    {"textDocument/didChange", DidChange},
    {"textDocument/didClose", DidClose},
    {"textDocument/didSave", DidSave},
    {"workspace/didChangeConfiguration", Ignore},
    {"workspace/didChangeWatchedFiles", DidChangeWatchedFiles},
};

// Sends exactly one answer on each path, as a request must have one. The phase is checked first,
// so a method other than initialize runs only between initialize and shutdown.
void HandleRequest(LspServer* server, const RpcMessage& message) {
  if (server->phase == ServerPhase::kStarting && message.method != "initialize") {
    Send(server, ErrorBody(message.id, kRpcServerNotInitialized, "the server is not initialized"));
    return;
  }
  if (server->phase == ServerPhase::kShutDown) {
    Send(server, ErrorBody(message.id, kRpcInvalidRequest, "the server is shut down"));
    return;
  }
  for (const RequestEntry& entry : kRequests) {
    if (entry.method != message.method) continue;
    Reply reply;
    entry.run(server, message.params, &reply);
    // A method that set nothing, such as shutdown, is answered with a null result; the client
    // still needs that answer.
    Send(server, reply.errorCode ? ErrorBody(message.id, reply.errorCode, reply.errorMessage)
                                 : ResultBody(message.id, reply.result));
    return;
  }
  Send(server, ErrorBody(message.id, kRpcMethodNotFound, "unknown method: " + message.method));
}

void HandleNotification(LspServer* server, const RpcMessage& message) {
  // Before initialize only exit counts; after shutdown too.
  if (message.method != "exit" && server->phase != ServerPhase::kRunning) return;
  for (const NotificationEntry& entry : kNotifications) {
    if (entry.method != message.method) continue;
    entry.run(server, message.params);
    return;
  }
  // An unknown notification (and every "$/" one) is dropped, as the protocol asks.
}

}  // namespace

void HandleBody(LspServer* server, std::string_view body) {
  Json parsed = ParseJson(body);
  if (parsed.is_discarded()) {
    // No id could be read from such a message, so the error carries null, as JSON-RPC asks.
    Send(server, ErrorBody(nullptr, kRpcParseError, "the message is not JSON"));
    return;
  }
  RpcMessage message = ReadRpcMessage(parsed);
  switch (message.kind) {
    case RpcKind::kRequest: HandleRequest(server, message); break;
    case RpcKind::kNotification: HandleNotification(server, message); break;
    case RpcKind::kResponse: break;  // the server asks nothing, so no answer is awaited
    case RpcKind::kInvalid:
      Send(server, ErrorBody(message.id, kRpcInvalidRequest, "the message is not a JSON-RPC 2.0 message"));
      break;
  }
}

// A read may end in the middle of a frame or hold several. The rest of a cut frame waits in
// server->frames for the next call, so the caller can pass bytes in pieces of any size.
void ServeBytes(LspServer* server, const char* data, size_t n) {
  if (server->phase == ServerPhase::kExited) return;
  FeedFrameBytes(&server->frames, data, n);
  std::string body, complaint;
  while (server->phase != ServerPhase::kExited) {
    FrameResult got = NextFrame(&server->frames, &body, &complaint);
    if (got == FrameResult::kNeedMore) {
      // Ten changes arriving in one read cost one run for each source they touch, not ten. The
      // wait ends here because no whole frame is left that could change the text again.
      AnalyseStale(server);  // once for all the changes taken together
      return;
    }
    // A refused frame is reported and the loop goes on to the next one; the connection is not
    // given up.
    if (got == FrameResult::kRefused)
      Send(server, ErrorBody(nullptr, kRpcParseError, "a frame was refused: " + complaint));
    else
      HandleBody(server, body);
  }
}

void SendNotification(LspServer* server, std::string_view method, const Json& params) {
  Send(server, NotificationBody(method, params));
}
