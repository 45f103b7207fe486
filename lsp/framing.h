// Frames of the language server protocol on a byte stream: a block of "Name: value" header
// lines ended by an empty line, whose Content-Length gives the bytes of the body after it.
#ifndef LSP_FRAMING_H_
#define LSP_FRAMING_H_

#include <cstddef>
#include <string>
#include <string_view>

// The bytes received and not yet taken as frames.
struct FrameReader {
  // A header block longer than this, or a body announced longer than this, is refused:
  // a client that sends one is broken, and the server must not wait for it or hold it.
  static constexpr size_t kMaxHeaderBytes = 8192;
  static constexpr size_t kMaxBodyBytes = 64u << 20;

  std::string bytes;
  size_t begin = 0;  // the first byte not yet taken
  // After a refused block, bytes are dropped up to the next "Content-Length" (any case):
  // what is dropped depends on the bytes alone, never on how they arrived.
  bool resyncing = false;
};

enum class FrameResult {
  kFrame,     // *body is the next frame's body
  kNeedMore,  // no whole frame yet: feed more bytes
  kRefused,   // a header block without a usable Content-Length was dropped; *complaint says why
};

// Appends bytes read from the stream.
void FeedFrameBytes(FrameReader* reader, const char* data, size_t n);
// Takes the next frame. A refused header block is dropped, and the bytes after it up to
// the next "Content-Length" (within the refused block when it held no headers of its own:
// the rest of a body cut short), so a broken frame costs only itself. The frames taken are
// the same however the bytes are cut into pieces.
FrameResult NextFrame(FrameReader* reader, std::string* body, std::string* complaint);
// The frame that carries body: its Content-Length header, the empty line, body.
std::string FrameOf(std::string_view body);

#endif  // LSP_FRAMING_H_
