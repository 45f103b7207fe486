// brismond-lsp driven over pipes by the tests' own client: the protocol's life and its
// errors, the requests on the example project and on small fixtures.
#include <gtest/gtest.h>

#include <string>

#include "tests/lsp_client.h"
#include "tests/process.h"

namespace {

class LspProtocolTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(StartLspServer(&client_, dir_, Path("server.err")));
  }
  void TearDown() override {
    if (client_.pid > 0 && client_.toServer >= 0) FinishServer(&client_);
    ProgramTest::TearDown();
  }
  LspClient client_;
};

int ErrorCode(const Json& message) { return message["error"]["code"].get<int>(); }

TEST_F(LspProtocolTest, ASessionFromInitializeToExit) {
  Json early = Ask(&client_, "textDocument/hover", Json::object());
  EXPECT_EQ(ErrorCode(early), -32002);
  Json init = InitializeServer(&client_);
  ASSERT_TRUE(init.contains("result")) << init;
  Json caps = init["result"]["capabilities"];
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
  EXPECT_EQ(caps["positionEncoding"], "utf-16");
  EXPECT_EQ(ErrorCode(Ask(&client_, "no/such/method", Json::object())), -32601);
  Json shutdown = Ask(&client_, "shutdown", nullptr);
  EXPECT_TRUE(shutdown.contains("result") && shutdown["result"].is_null()) << shutdown;
  Notify(&client_, "exit", nullptr);
  EXPECT_EQ(FinishServer(&client_), 0);
  EXPECT_FALSE(client_.broken);
}

TEST_F(LspProtocolTest, BrokenInputIsAnsweredAndTheServerGoesOn) {
  InitializeServer(&client_);
  SendRaw(&client_, "Content-Length: 9\r\n\r\n{\"jsonrpc");  // no JSON
  Json answer = NextMessage(&client_);
  EXPECT_EQ(ErrorCode(answer), -32700);
  EXPECT_TRUE(answer["id"].is_null());
  SendRaw(&client_, "Content-Length: 12345678901234567890\r\n\r\n");  // a length no frame has
  EXPECT_EQ(ErrorCode(NextMessage(&client_)), -32700);
  SendRaw(&client_, "Content-Length: 4\r\n\r\n[17]");
  EXPECT_EQ(ErrorCode(NextMessage(&client_)), -32600);
  Json shutdown = Ask(&client_, "shutdown", nullptr);
  EXPECT_TRUE(shutdown.contains("result")) << shutdown;
  Notify(&client_, "exit", nullptr);
  EXPECT_EQ(FinishServer(&client_), 0);
  EXPECT_FALSE(client_.broken);
}

TEST_F(LspProtocolTest, AnEndWithoutShutdownIsAFailure) {
  InitializeServer(&client_);
  Notify(&client_, "exit", nullptr);
  EXPECT_EQ(FinishServer(&client_), 1);
}

TEST_F(LspProtocolTest, AnInputThatEndsWithoutExitIsAFailure) {
  InitializeServer(&client_);
  EXPECT_EQ(FinishServer(&client_), 1);
}

}  // namespace
