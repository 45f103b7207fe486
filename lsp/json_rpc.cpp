// JSON-RPC 2.0 as the language server protocol uses it: a message read as a request, a
// notification or a response, and the bodies of responses, errors and notifications.
#include "lsp/json_rpc.h"

RpcMessage ReadRpcMessage(const Json& body) {
  RpcMessage message;
  if (!body.is_object()) return message;
  if (JsonString(body, "jsonrpc") != "2.0") return message;
  const Json* id = JsonMember(body, "id");
  if (id && (id->is_number_integer() || id->is_number_unsigned() || id->is_string())) message.id = *id;
  else if (id && !id->is_null()) return message;  // an id of another type: no message
  const Json* method = JsonMember(body, "method");
  if (!method) {
    bool answer = JsonMember(body, "result") || JsonMember(body, "error");
    if (answer && id) message.kind = RpcKind::kResponse;
    return message;
  }
  if (!method->is_string()) return message;
  message.method = method->get_ref<const std::string&>();
  const Json* params = JsonMember(body, "params");
  if (params && !params->is_null()) {  // null, as some clients send it, is no params
    if (!params->is_object() && !params->is_array()) return message;
    message.params = *params;
  }
  message.kind = id && !id->is_null() ? RpcKind::kRequest : RpcKind::kNotification;
  return message;
}

std::string ResultBody(const Json& id, const Json& result) {
  return JsonText(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::string ErrorBody(const Json& id, int code, std::string_view message) {
  return JsonText(Json{{"jsonrpc", "2.0"},
                       {"id", id},
                       {"error", {{"code", code}, {"message", std::string(message)}}}});
}

std::string NotificationBody(std::string_view method, const Json& params) {
  return JsonText(Json{{"jsonrpc", "2.0"}, {"method", std::string(method)}, {"params", params}});
}
