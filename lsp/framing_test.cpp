// Frames of the language server protocol on a byte stream: a block of "Name: value" header
// lines ended by an empty line, whose Content-Length gives the bytes of the body after it.
#include "lsp/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every frame the bytes give, fed n bytes at a time; a refused block is "!" and its reason.
std::vector<std::string> Frames(const std::string& bytes, size_t n = 0) {
  FrameReader reader;
  std::vector<std::string> frames;
  size_t step = n ? n : bytes.size() + 1;
  for (size_t at = 0; at < bytes.size() || at == 0; at += step) {
    std::string piece = bytes.substr(at, step);
    FeedFrameBytes(&reader, piece.data(), piece.size());
    std::string body, complaint;
    for (FrameResult got; (got = NextFrame(&reader, &body, &complaint)) != FrameResult::kNeedMore;)
      frames.push_back(got == FrameResult::kFrame ? body : "!" + complaint);
    if (bytes.empty()) break;
  }
  return frames;
}

TEST(FramingTest, FramesComeWholeHoweverTheBytesArrive) {
  std::string stream = FrameOf("{\"a\":1}") + FrameOf("") + FrameOf("{\"b\":\"\xD0\x9F\"}");
  std::vector<std::string> expected = {"{\"a\":1}", "", "{\"b\":\"\xD0\x9F\"}"};
  EXPECT_EQ(Frames(stream), expected);
  EXPECT_EQ(Frames(stream, 1), expected);
  EXPECT_EQ(Frames(stream, 7), expected);
  EXPECT_EQ(FrameOf("{}"), "Content-Length: 2\r\n\r\n{}");
}

TEST(FramingTest, HeadersAsClientsWriteThem) {
  struct Case {
    const char* bytes;
    const char* body;
  } cases[] = {
      {"Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}", "{}"},
      {"Content-Type: x\r\ncontent-length:2\r\n\r\n{}", "{}"},
      {"CONTENT-LENGTH:   2  \r\n\r\n{}", "{}"},
      {"Content-Length: 2\n\n{}", "{}"},  // line feeds alone
      {"\r\n\r\nContent-Length: 2\r\n\r\n{}", "{}"},  // empty lines between frames
  };
  for (const Case& c : cases) EXPECT_EQ(Frames(c.bytes), std::vector<std::string>{c.body}) << c.bytes;
}

TEST(FramingTest, AWrongContentLengthIsRefusedAndTheNextFrameTaken) {
  const char* wrong[] = {
      "Content-Length: abc\r\n\r\n",
      "Content-Length: -5\r\n\r\n",
      "Content-Length: 99999999999999999999\r\n\r\n",
      "Content-Length: 67108865\r\n\r\n",  // past the largest body
      "Content-Length: 2\r\nContent-Length: 3\r\n\r\n",
      "Content-Length: \r\n\r\n",
      "Content-Type: x\r\n\r\n",
      "garbage\r\n\r\n",
  };
  for (const char* block : wrong) {
    std::vector<std::string> frames = Frames(std::string(block) + FrameOf("{}"));
    ASSERT_EQ(frames.size(), 2u) << block;
    EXPECT_EQ(frames[0][0], '!') << block;
    EXPECT_EQ(frames[1], "{}") << block;
  }
}

TEST(FramingTest, ABodyCutShortCostsItsOwnFrameOnly) {
  // A length too short: the body's rest runs into the next header, which is found again.
  std::vector<std::string> frames = Frames("Content-Length: 5\r\n\r\n{\"a\":1}" + FrameOf("{}"));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], "{\"a\":");
  EXPECT_EQ(frames[1][0], '!');
  EXPECT_EQ(frames[2], "{}");
}

TEST(FramingTest, BrokenFramesGiveTheSameFramesHoweverTheBytesArrive) {
  // A length that is no number with garbage behind it, a body cut short running into the
  // next header, a header line that is none: each refused once, wherever the pieces end.
  std::string stream = "Content-Length: 21/x\r\n\r\n{]}" + FrameOf("{\"a\":1}") +
                       "Content-Length: 3\r\n\r\n{\"b\":2}Content-Length: 1\r\n\r\n{]}" + FrameOf("[]") +
                       "nonsense\r\n\r\nx" + FrameOf("{}");
  std::vector<std::string> whole = Frames(stream);
  EXPECT_EQ(whole.back(), "{}");
  for (size_t n = 1; n < 40; ++n) EXPECT_EQ(Frames(stream, n), whole) << n;
}

TEST(FramingTest, AHeaderWithoutEndIsRefusedWithoutHoldingIt) {
  FrameReader reader;
  std::string endless(3 * FrameReader::kMaxHeaderBytes, 'x');
  FeedFrameBytes(&reader, endless.data(), endless.size());
  std::string body, complaint;
  EXPECT_EQ(NextFrame(&reader, &body, &complaint), FrameResult::kRefused);
  EXPECT_EQ(NextFrame(&reader, &body, &complaint), FrameResult::kNeedMore);
  EXPECT_LE(reader.bytes.size() - reader.begin, 32u);
  std::string next = FrameOf("{}");
  FeedFrameBytes(&reader, next.data(), next.size());
  ASSERT_EQ(NextFrame(&reader, &body, &complaint), FrameResult::kFrame);
  EXPECT_EQ(body, "{}");
}

TEST(FramingTest, ALongBodyWaitsForItsBytes) {
  FrameReader reader;
  std::string frame = FrameOf(std::string(100000, 'a'));
  std::string body, complaint;
  FeedFrameBytes(&reader, frame.data(), frame.size() - 1);
  EXPECT_EQ(NextFrame(&reader, &body, &complaint), FrameResult::kNeedMore);
  FeedFrameBytes(&reader, frame.data() + frame.size() - 1, 1);
  ASSERT_EQ(NextFrame(&reader, &body, &complaint), FrameResult::kFrame);
  EXPECT_EQ(body.size(), 100000u);
  EXPECT_EQ(reader.bytes.size(), reader.begin);
}

}  // namespace
