// JSON-RPC 2.0 as the language server protocol uses it: a message read as a request, a
// notification or a response, and the bodies of responses, errors and notifications.
#ifndef LSP_JSON_RPC_H_
#define LSP_JSON_RPC_H_

#include <string>
#include <string_view>

#include "lsp/json.h"

// Error codes of the protocol.
enum RpcErrorCode : int {
  kRpcParseError = -32700,
  kRpcInvalidRequest = -32600,
  kRpcMethodNotFound = -32601,
  kRpcInvalidParams = -32602,
  kRpcInternalError = -32603,
  kRpcServerNotInitialized = -32002,
  kRpcRequestFailed = -32803,
};

enum class RpcKind {
  kRequest,       // method and id: answered by a response
  kNotification,  // method, no id
  kResponse,      // id and result or error: an answer to a request of the server's
  kInvalid,       // JSON, but no message: answered by kRpcInvalidRequest
};

struct RpcMessage {
  RpcKind kind = RpcKind::kInvalid;
  std::string method;
  Json id;      // null when the message has none
  Json params;  // null when absent
};

// Reads a parsed body as a message. A message is an object with "jsonrpc" "2.0"; a method
// is a string; an id is a number or a string.
RpcMessage ReadRpcMessage(const Json& body);

// The bodies the server sends.
std::string ResultBody(const Json& id, const Json& result);
std::string ErrorBody(const Json& id, int code, std::string_view message);
std::string NotificationBody(std::string_view method, const Json& params);

#endif  // LSP_JSON_RPC_H_
