// The language server's dispatch: frames taken from the input, each message handed to its
// method, the protocol's life kept (initialize, shutdown, exit), and every answer framed.
#include "lsp/server.h"

#include "lsp/json_rpc.h"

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

void Send(LspServer* server, const std::string& body) { server->output += FrameOf(body); }

void Fail(Reply* reply, int code, std::string message) {
  reply->errorCode = code;
  reply->errorMessage = std::move(message);
}

// ---- Life ----

Json Capabilities() {
  return Json{
      {"positionEncoding", "utf-16"},
      {"textDocumentSync",
       {{"openClose", true}, {"change", 2 /* incremental */}, {"save", {{"includeText", false}}}}},
  };
}

void Initialize(LspServer* server, const Json& params, Reply* reply) {
  if (server->phase != ServerPhase::kStarting) {
    Fail(reply, kRpcInvalidRequest, "initialize was already received");
    return;
  }
  const Json* options = JsonMember(params, "initializationOptions");
  if (options) ReadSettings(*options, &server->settings);
  const Json* capabilities = JsonMember(params, "capabilities");
  const Json* text_document = capabilities ? JsonMember(*capabilities, "textDocument") : nullptr;
  const Json* publish = text_document ? JsonMember(*text_document, "publishDiagnostics") : nullptr;
  server->relatedInformation = publish && JsonBool(*publish, "relatedInformation", false);
  server->phase = ServerPhase::kRunning;
  reply->result = Json{{"capabilities", Capabilities()},
                       {"serverInfo", {{"name", "brismond-lsp"}, {"version", QUENOR_VERSION}}}};
}

void Shutdown(LspServer* server, const Json&, Reply*) { server->phase = ServerPhase::kShutDown; }

void Exit(LspServer* server, const Json&) {
  server->exitCode = server->phase == ServerPhase::kShutDown ? 0 : 1;
  server->phase = ServerPhase::kExited;
}

void Ignore(LspServer*, const Json&) {}

// ---- Text sync ----

void DidOpen(LspServer* server, const Json& params) {
  const Json* item = JsonMember(params, "textDocument");
  if (item) OpenDocument(&server->documents, *item);
}

void DidChange(LspServer* server, const Json& params) { ChangeDocument(&server->documents, params); }

void DidClose(LspServer* server, const Json& params) {
  const Json* item = JsonMember(params, "textDocument");
  if (item) CloseDocument(&server->documents, JsonString(*item, "uri"));
}

struct RequestEntry {
  std::string_view method;
  RequestMethod run;
};
struct NotificationEntry {
  std::string_view method;
  NotificationMethod run;
};

constexpr RequestEntry kRequests[] = {
    {"initialize", Initialize},
    {"shutdown", Shutdown},
};

constexpr NotificationEntry kNotifications[] = {
    {"initialized", Ignore},
    {"exit", Exit},
    {"textDocument/didOpen", DidOpen},
    {"textDocument/didChange", DidChange},
    {"textDocument/didClose", DidClose},
    {"textDocument/didSave", Ignore},
    {"workspace/didChangeConfiguration", Ignore},
};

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

void ServeBytes(LspServer* server, const char* data, size_t n) {
  if (server->phase == ServerPhase::kExited) return;
  FeedFrameBytes(&server->frames, data, n);
  std::string body, complaint;
  while (server->phase != ServerPhase::kExited) {
    FrameResult got = NextFrame(&server->frames, &body, &complaint);
    if (got == FrameResult::kNeedMore) return;
    if (got == FrameResult::kRefused)
      Send(server, ErrorBody(nullptr, kRpcParseError, "a frame was refused: " + complaint));
    else
      HandleBody(server, body);
  }
}

void SendNotification(LspServer* server, std::string_view method, const Json& params) {
  Send(server, NotificationBody(method, params));
}
