// The tests' own language server client: starts brismond-lsp with pipes on its standard
// input and output, frames requests and notifications, and reads back what it answers.
#ifndef TESTS_LSP_CLIENT_H_
#define TESTS_LSP_CLIENT_H_

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

struct LspClient {
  int pid = -1;
  int toServer = -1;    // the server's standard input
  int fromServer = -1;  // its standard output
  std::string received;           // bytes read and not yet taken as messages
  std::vector<Json> notifications;  // read while waiting for a response, not yet asked for
  int nextId = 1;
  bool broken = false;  // the server wrote something that is not a frame of the protocol
};

// Starts the server in dir (its standard error goes to err_path when given).
bool StartLspServer(LspClient* client, const std::string& dir, const std::string& err_path = "");
// Writes bytes to the server as they are (for broken frames).
void SendRaw(LspClient* client, const std::string& bytes);
// The frame of a message, as a client writes it.
std::string LspFrame(const Json& message);
void Notify(LspClient* client, const std::string& method, const Json& params);
// Sends a request and waits for its response (at most a minute; null when none came).
Json Ask(LspClient* client, const std::string& method, const Json& params);
// The next message the server sends, whatever it is (null after a minute without one).
Json NextMessage(LspClient* client);
// The next notification of method, earlier ones of other methods kept (null when none).
Json WaitNotification(LspClient* client, const std::string& method);
// Ends the server's input and returns its exit code (128 + signal when killed).
int FinishServer(LspClient* client);

// The initialize request and the initialized notification; the initialize result.
Json InitializeServer(LspClient* client, const Json& options = Json::object());
// A "file" URI of a path (percent-encoding of everything but unreserved bytes and "/").
std::string FileUri(const std::string& path);

#endif  // TESTS_LSP_CLIENT_H_
