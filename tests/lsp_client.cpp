// The tests' own language server client: starts brismond-lsp with pipes on its standard
// input and output, frames requests and notifications, and reads back what it answers.
#include "tests/lsp_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/process.h"

namespace {

// A whole message from the bytes received: exactly "Content-Length: N" CR LF CR LF and N
// bytes, as the server must write them.
bool TakeMessage(LspClient* client, Json* message) {
  // The buffer is edited in place: a message is cut off its front and bytes behind it stay for the
  // next call, since one read can bring several messages or only a part of one.
  std::string& bytes = client->received;
  const std::string head = "Content-Length: ";
  // Fewer than the 16 bytes of the head cannot be judged yet, so this means "read more" and not
  // "broken".
  if (bytes.size() < head.size()) return false;
  if (bytes.compare(0, head.size(), head) != 0) {
    client->broken = true;
    return false;
  }
  size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  // With "Content-Length: 12" the blank line is found at 18, so two digits are taken here and the
  // body starts at 22.
  size_t length = std::stoul(bytes.substr(head.size(), end - head.size()));
  // Nothing has been removed yet, so the same bytes are looked at again after the next read.
  if (bytes.size() < end + 4 + length) return false;
  *message = Json::parse(bytes.substr(end + 4, length), nullptr, false);
  // With exceptions off, a body that is not JSON parses to a discarded value. It is still removed
  // and handed over, and the flag records the failure.
  if (message->is_discarded()) client->broken = true;
  bytes.erase(0, end + 4 + length);
  return true;
}

// Reads what the server wrote, waiting at most a minute; false when nothing more comes.
bool ReadMore(LspClient* client) {
  pollfd fd = {client->fromServer, POLLIN, 0};
  // A timeout gives 0 and an error -1. When the server has closed its output poll does return, and
  // the read below then gives 0.
  if (poll(&fd, 1, 60000) <= 0) return false;
  char buffer[65536];
  ssize_t got = read(client->fromServer, buffer, sizeof buffer);
  if (got <= 0) return false;
  client->received.append(buffer, static_cast<size_t>(got));
  return true;
}

}  // namespace

bool StartLspServer(LspClient* client, const std::string& dir, const std::string& err_path) {
  int in[2], out[2];
  if (pipe(in) || pipe(out)) return false;
  // Writing to a server that has already exited would otherwise kill the test process. Ignored,
  // the signal becomes a failed write, on which SendRaw gives up.
  signal(SIGPIPE, SIG_IGN);
  std::string program = ProgramPath("brismond-lsp");
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    int err = open(err_path.empty() ? "/dev/null" : err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    // The copies on 0, 1 and 2 remain. If the child kept in[1], it would hold its own input open
    // and never see its end when the client closes it.
    for (int fd : {in[0], in[1], out[0], out[1], err}) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent drops the child's ends. An out[1] left open here would keep ReadMore from seeing
  // the end of the server's output.
  close(in[0]);
  close(out[1]);
  client->pid = pid;
  client->toServer = in[1];
  client->fromServer = out[0];
  return pid > 0;
}

void SendRaw(LspClient* client, const std::string& bytes) {
  size_t sent = 0;
  // A pipe may accept only part of a long text, so the rest is sent from where the last write
  // stopped.
  while (sent < bytes.size()) {
    ssize_t n = write(client->toServer, bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

std::string LspFrame(const Json& message) {
  std::string body = message.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void Notify(LspClient* client, const std::string& method, const Json& params) {
  SendRaw(client, LspFrame(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}));
}

Json NextMessage(LspClient* client) {
  Json message;
  while (!TakeMessage(client, &message)) {
    // The minute applies to each read, so a message that comes in pieces may take longer in all.
    if (client->broken || !ReadMore(client)) return nullptr;
  }
  return message;
}

Json Ask(LspClient* client, const std::string& method, const Json& params) {
  int id = client->nextId++;
  SendRaw(client, LspFrame(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}));
  for (;;) {
    Json message = NextMessage(client);
    if (message.is_null()) return nullptr;
    // A request from the server can carry the same id, and its "method" member tells it from the
    // response.
    if (message.contains("id") && message["id"] == id && !message.contains("method")) return message;
    client->notifications.push_back(message);
  }
}

Json WaitNotification(LspClient* client, const std::string& method) {
  for (size_t i = 0; i < client->notifications.size(); ++i) {
    if (client->notifications[i].value("method", "") != method) continue;
    Json found = client->notifications[i];
    client->notifications.erase(client->notifications.begin() + static_cast<long>(i));
    return found;
  }
  for (;;) {
    Json message = NextMessage(client);
    if (message.is_null()) return nullptr;
    if (message.value("method", "") == method) return message;
    client->notifications.push_back(message);
  }
}

int FinishServer(LspClient* client) {
  if (client->toServer >= 0) close(client->toServer);
  // The -1 marks the session as finished; the test fixture's TearDown looks at it so as not to
  // finish twice.
  client->toServer = -1;
  // Drain what is left, so the server never blocks on a full pipe.
  while (ReadMore(client)) {}
  close(client->fromServer);
  client->fromServer = -1;
  return WaitExit(client->pid);
}

Json InitializeServer(LspClient* client, const Json& options) {
  Json capabilities = {
      {"textDocument",
       {{"publishDiagnostics", {{"relatedInformation", true}}}, {"hover", {{"contentFormat", {"markdown", "plaintext"}}}}}}};
  Json result = Ask(client, "initialize",
                    Json{{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities},
                         {"initializationOptions", options}});
  Notify(client, "initialized", Json::object());
  return result;
}

std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  // Unsigned, so that a byte such as 0xD0 is written as %D0 and not as a sign-extended negative
  // number.
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}
