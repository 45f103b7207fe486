// Fuzz target: the language server over its input stream, the way an editor's bytes reach
// it: frames, JSON-RPC, the protocol's life, document changes and every request on them.
//
// The input is the stream itself, handed over in pieces whose sizes its first byte picks,
// so frames are cut at every place. Runs inside a work directory of its own (analyses read
// files from disk by name); documents should name files in it ("file:///w/...") or
// anywhere, which are only ever read. Checks: the server writes only whole frames, each a
// JSON-RPC 2.0 message, every response to a request that was asked (at most one each), and
// nothing once it has exited; its exit code is 0 only after shutdown.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/work_directory.h"
#include "lsp/json_rpc.h"
#include "lsp/server.h"

namespace {

// How often the stream asked each id (as its JSON text): messages that are answered.
std::map<std::string, int> AskedIds(const std::string& stream) {
  std::map<std::string, int> ids;
  FrameReader reader;
  FeedFrameBytes(&reader, stream.data(), stream.size());
  std::string body, complaint;
  for (FrameResult got; (got = NextFrame(&reader, &body, &complaint)) != FrameResult::kNeedMore;) {
    if (got != FrameResult::kFrame) continue;
    Json parsed = ParseJson(body);
    RpcMessage message = ReadRpcMessage(parsed);
    if (message.kind == RpcKind::kRequest || message.kind == RpcKind::kInvalid) ++ids[JsonText(message.id)];
  }
  return ids;
}

void CheckOutput(const std::string& output, std::map<std::string, int> asked) {
  size_t at = 0;
  const std::string head = "Content-Length: ";
  while (at < output.size()) {
    Check(output.compare(at, head.size(), head) == 0, "output that is not a frame");
    size_t end = output.find("\r\n\r\n", at);
    Check(end != std::string::npos, "a frame without its header's end");
    size_t length = std::stoul(output.substr(at + head.size(), end - at - head.size()));
    Check(end + 4 + length <= output.size(), "a frame cut short");
    Json message = ParseJson(std::string_view(output).substr(end + 4, length));
    Check(message.is_object() && JsonString(message, "jsonrpc") == "2.0", "a frame that is no message");
    if (!JsonMember(message, "method")) {
      const Json* id = JsonMember(message, "id");
      Check(id != nullptr, "a response without id");
      std::string key = JsonText(*id);
      Check(id->is_null() || asked[key]-- > 0, "a response to nothing asked, or a second one");
      Check(JsonMember(message, "result") || JsonMember(message, "error"), "a response without result");
    }
    at = end + 4 + length;
  }
}

}  // namespace

// Freed blocks wait in a quarantine of 32 MB rather than AddressSanitizer's 256 MB: an input
// frees a few megabytes at most (its runs' texts stay small), so a use after free is still
// caught, and the process does not grow towards libFuzzer's memory limit.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MakeWorkDirectory("lsp_fuzz", argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  EnterWorkDirectory();
  size_t piece = 1 + data[0] % 64;
  std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  LspServer server;
  std::string output;
  for (size_t at = 0; at < stream.size();) {
    size_t n = std::min(piece, stream.size() - at);
    bool exited = server.phase == ServerPhase::kExited;
    ServeBytes(&server, stream.data() + at, n);
    Check(!exited || server.output.empty(), "output after exit");
    output += server.output;
    server.output.clear();
    piece = 1 + (piece * 7 + static_cast<unsigned char>(stream[at])) % 64;
    at += n;
  }
  CheckOutput(output, AskedIds(stream));
  Check(server.exitCode == 1 || server.exitCode == 0, "an exit code that is neither 0 nor 1");
  Check(server.exitCode == 1 || server.phase == ServerPhase::kExited, "exit code 0 without exit");
  LeaveWorkDirectory();
  return 0;
}
