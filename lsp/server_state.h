// The language server's one record for its run: where it stands in the protocol's life, the
// bytes coming in and going out, the client's settings and the open documents.
#ifndef LSP_SERVER_STATE_H_
#define LSP_SERVER_STATE_H_

#include <map>
#include <memory>
#include <set>
#include <string>

#include "lsp/analysis.h"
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
  std::string programPath;  // libraries "beside the program" are sought beside it
  // Each open source's last analysis, and the sources whose analysis is out of date: they
  // are analysed once the input in hand has been taken, or before a request on them.
  std::map<std::string, std::unique_ptr<SourceAnalysis>, std::less<>> analyses;
  std::set<std::string, std::less<>> stale;
};

#endif  // LSP_SERVER_STATE_H_
