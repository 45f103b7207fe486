// The language server's one record for its run: where it stands in the protocol's life, the
// bytes coming in and going out, the client's settings and the open documents.
#ifndef LSP_SERVER_STATE_H_
#define LSP_SERVER_STATE_H_

#include <string>

#include "lsp/documents.h"
#include "lsp/framing.h"
#include "lsp/settings.h"

enum class ServerPhase {
  kStarting,  // before initialize: every request but initialize is refused
  kRunning,   // after initialize
  kShutDown,  // after shutdown: only exit is taken
  kExited,    // after exit: nothing more is read
};

struct LspServer {
  ServerPhase phase = ServerPhase::kStarting;
  int exitCode = 1;  // the code of an end now: 0 only after shutdown and exit
  FrameReader frames;
  std::string output;  // frames to be written, in order
  ServerSettings settings;
  bool relatedInformation = false;  // the client shows a diagnostic's related places
  DocumentStore documents;
};

#endif  // LSP_SERVER_STATE_H_
