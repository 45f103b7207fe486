// The language server's dispatch: frames taken from the input, each message handed to its
// method, the protocol's life kept (initialize, shutdown, exit), and every answer framed.
#ifndef LSP_SERVER_H_
#define LSP_SERVER_H_

#include <cstddef>
#include <string_view>

#include "lsp/server_state.h"

// Takes n more bytes of the input and handles every whole frame in them; answers and
// notifications are appended to server->output. Nothing is taken after exit.
void ServeBytes(LspServer* server, const char* data, size_t n);
// Handles one frame's body (a JSON-RPC message).
void HandleBody(LspServer* server, std::string_view body);
// Appends a notification to the output.
void SendNotification(LspServer* server, std::string_view method, const Json& params);

#endif  // LSP_SERVER_H_
