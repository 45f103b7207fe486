// The language server's dispatch: frames taken from the input, each message handed to its
// method, the protocol's life kept (initialize, shutdown, exit), and every answer framed.
#include "lsp/server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/options.h"
#include "lsp/json_rpc.h"
#include "tests/scratch_dir.h"

namespace {

// Feeds the server bytes and reads back the messages it wrote.
std::vector<Json> Serve(LspServer* server, const std::string& bytes) {
  // The server keeps its phase, settings and documents from one call to the next; only the output
  // is emptied, so the messages returned are answers to these bytes alone.
  server->output.clear();
  ServeBytes(server, bytes.data(), bytes.size());
  // The output is read back through the same frame reader that takes the server's input, so a
  // wrong length header would show here as a lost or broken message.
  FrameReader reader;
  FeedFrameBytes(&reader, server->output.data(), server->output.size());
  std::vector<Json> messages;
  std::string body, complaint;
  while (NextFrame(&reader, &body, &complaint) == FrameResult::kFrame) messages.push_back(ParseJson(body));
  // The loop stops at the first result that is not a frame, so this checks that the reader got
  // through all of the output and no partial frame is left behind the last message.
  EXPECT_EQ(reader.begin, reader.bytes.size());
  return messages;
}

// Params default to an empty object, so a plain request such as shutdown still carries a params
// member of a valid type.
std::string Request(int id, const std::string& method, const Json& params = Json::object()) {
  return FrameOf(JsonText(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}));
}

// With no id the message is a notification, which JSON-RPC leaves unanswered; the tests therefore
// count answers by requests only.
std::string Notification(const std::string& method, const Json& params = Json::object()) {
  return FrameOf(JsonText(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}));
}

// REQUIRES: message is an error answer with an integer code. The const lookup cannot add a missing
// member, so callers first assert how many messages came back.
int ErrorCode(const Json& message) { return message["error"]["code"].get<int>(); }

TEST(ServerTest, TheLifeOfASession) {
  LspServer server;
  // Two messages go in and one answer comes out: the hover request is refused with its own id, and
  // the early notification is passed over in silence.
  std::vector<Json> got = Serve(&server, Request(1, "textDocument/hover") + Notification("initialized"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(ErrorCode(got[0]), kRpcServerNotInitialized);
  EXPECT_EQ(got[0]["id"], 1);

  // The refused request left the server still waiting, so an initialize with a later id is
  // accepted.
  got = Serve(&server, Request(2, "initialize", Json{{"capabilities", Json::object()}}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["id"], 2);
  EXPECT_EQ(got[0]["result"]["serverInfo"]["name"], "brismond-lsp");
  // 2 is the protocol's incremental sync: a change may carry just the replaced range instead of
  // the whole text.
  EXPECT_EQ(got[0]["result"]["capabilities"]["textDocumentSync"]["change"], 2);

  // Four messages give two answers. A second initialize and an unknown method are errors, an
  // unknown notification is dropped, and cancelling request 4 does not add a second answer for it.
  got = Serve(&server, Request(3, "initialize") + Request(4, "no/such") + Notification("no/such") +
                           Notification("$/cancelRequest", Json{{"id", 4}}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(ErrorCode(got[0]), kRpcInvalidRequest);
  EXPECT_EQ(ErrorCode(got[1]), kRpcMethodNotFound);
  EXPECT_EQ(got[1]["id"], 4);

  // Both requests come in one run of bytes, so shutdown must take effect before the next message
  // is handled. The refusal is now an invalid request, not the "not initialized" error given
  // before initialize.
  got = Serve(&server, Request(5, "shutdown") + Request(6, "textDocument/hover"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0]["result"].is_null());
  EXPECT_EQ(ErrorCode(got[1]), kRpcInvalidRequest);
  EXPECT_EQ(server.phase, ServerPhase::kShutDown);

  // Request 7 is in the same bytes as exit, so input the server already holds is dropped too, not
  // just later input.
  got = Serve(&server, Notification("exit") + Request(7, "initialize"));
  EXPECT_TRUE(got.empty());  // nothing is read after exit
  EXPECT_EQ(server.phase, ServerPhase::kExited);
  EXPECT_EQ(server.exitCode, 0);
}

// Exit is obeyed both before initialize (the empty prefix) and after it. In neither case was there
// a shutdown, so the code keeps its starting value of 1.
TEST(ServerTest, ExitWithoutShutdownEndsWithOne) {
  for (const std::string& before : {std::string(), Request(1, "initialize")}) {
    LspServer server;
    Serve(&server, before + Notification("exit"));
    EXPECT_EQ(server.phase, ServerPhase::kExited);
    EXPECT_EQ(server.exitCode, 1);
  }
  LspServer never_ended;
  EXPECT_EQ(never_ended.exitCode, 1);  // an input that ends without exit
}

// Each bad message is followed by a good shutdown request in the same bytes. Two answers in that
// order show that the error used up exactly its own bytes and left the next frame whole.
TEST(ServerTest, BadMessagesAreAnsweredAndTheServerGoesOn) {
  // The bytes are raw input with their framing, since one case has its fault in the header itself
  // and no body at all.
  struct Case {
    std::string bytes;
    int code;
  } cases[] = {
      {FrameOf("{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\""), kRpcParseError},
      {FrameOf("\xFF\xFE"), kRpcParseError},
      {FrameOf(""), kRpcParseError},
      {"Content-Length: x\r\n\r\n", kRpcParseError},
      {FrameOf("[1,2]"), kRpcInvalidRequest},
      {FrameOf("{\"id\": 1, \"method\": \"initialize\"}"), kRpcInvalidRequest},  // no jsonrpc
      {FrameOf("{\"jsonrpc\": \"2.0\", \"id\": {}, \"method\": \"shutdown\"}"), kRpcInvalidRequest},
      {FrameOf("{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": 5}"), kRpcInvalidRequest},
      {FrameOf("{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"shutdown\", \"params\": 3}"), kRpcInvalidRequest},
  };
  // Each case needs its own server, because the shutdown that ends it would make the next case's
  // requests fail for another reason.
  for (const Case& c : cases) {
    LspServer server;
    Serve(&server, Request(1, "initialize"));
    std::vector<Json> got = Serve(&server, c.bytes + Request(9, "shutdown"));
    ASSERT_EQ(got.size(), 2u) << c.bytes;
    EXPECT_EQ(ErrorCode(got[0]), c.code) << c.bytes;
    EXPECT_EQ(got[1]["id"], 9) << c.bytes;
    // The result of shutdown is null, so its presence is checked rather than its value.
    EXPECT_TRUE(got[1].contains("result")) << c.bytes;
  }
}

// An id with a result but no method marks a response. Initialize comes first, so the silence is
// not owed to the starting phase.
TEST(ServerTest, AResponseFromTheClientIsNotAnswered) {
  LspServer server;
  Serve(&server, Request(1, "initialize"));
  EXPECT_TRUE(Serve(&server, FrameOf("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":null}")).empty());
}

// The options cover each form a folder can take: a URI whose %20 becomes a space, a list from
// which the number and the empty string are left out, and a lone string that becomes a list of
// one.
TEST(ServerTest, InitializationOptionsSetTheRun) {
  LspServer server;
  Json options = {{"workingDirectory", "file:///proj/x%20y"},
                  {"includeDirs", {"inc", 5, ""}},
                  {"libraryDirs", "/lib/quenor"},
                  {"lf", true}};
  Serve(&server, Request(1, "initialize", Json{{"initializationOptions", options}}));
  EXPECT_EQ(server.settings.workingDirectory, "/proj/x y");
  EXPECT_EQ(server.settings.includeDirs, std::vector<std::string>{"inc"});
  EXPECT_EQ(server.settings.libraryDirs, std::vector<std::string>{"/lib/quenor"});
  EXPECT_TRUE(server.settings.lf);
  // Handling initialize must also carry lf into the process's options, which outlive this server
  // and would reach later tests.
  EXPECT_TRUE(LfEndsLines());
  ApplyProcessSettings(ServerSettings());  // the process's options as they were
  EXPECT_FALSE(LfEndsLines());
}

#ifdef __linux__
// The mappings of this process: a run's line storage is mapped straight from the system.
int MappingCount() {
  // The kernel lists one mapping per line, so lines are counted; a file that cannot be opened
  // gives 0.
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) ++count;
  return count;
}

// Each analysis gives its run back when it is made anew and when its document closes: a
// session that opens, changes and closes a source many times holds no more memory after.
TEST(ServerTest, AnAnalysisGivesItsRunBack) {
  ScratchDir dir;
  LspServer server;
  Serve(&server, Request(1, "initialize"));
  std::string uri = "file://" + dir.path + "/main.src";
  auto session = [&]() {
    Json item = {{"uri", uri}, {"languageId", ""}, {"version", 1}, {"text", " nop\r\n"}};
    Serve(&server, Notification("textDocument/didOpen", Json{{"textDocument", item}}));
    // The change has no range, so its text replaces the whole document and the analysis has to be
    // made anew.
    Json change = {{"textDocument", {{"uri", uri}, {"version", 2}}},
                   {"contentChanges", Json::array({Json{{"text", " Video.Print(msg)\r\n"}}})}};
    Serve(&server, Notification("textDocument/didChange", change));
    Serve(&server, Notification("textDocument/didClose", Json{{"textDocument", {{"uri", uri}}}}));
  };
  // One session runs before the count, so that what is set up only once is already in it.
  session();
  int before = MappingCount();
  for (int i = 0; i < 50; ++i) session();
  // One mapping kept per session could add 50; the margin of 5 leaves room for the allocator's own
  // changes.
  EXPECT_LE(MappingCount(), before + 5);
}
#endif

}  // namespace
