// brismond-lsp: the Quenor language server. Speaks the language server protocol on standard
// input and output, and analyses each source by a whole run of the expander in memory.
#include <string>

#include "common/command_line.h"
#include "common/options.h"
#include "common/os.h"
#include "common/program_end.h"
#include "lsp/server.h"

namespace {

const OptionSpec kOptions[] = {
    {"stdio", nullptr, "talk on standard input and output (the one way there is;\nsome clients ask for it)\n"},
};

const ProgramAbout kAbout = {
    "brismond-lsp", "[--stdio]",
    "The Quenor language server: speaks the language server protocol (3.17) on standard\n"
    "input and output, for an editor that starts it. Diagnostics, go to definition, hover,\n"
    "completion of Object.Method calls and the definitions of a .mac library, from a run of\n"
    "brismond in memory over the editor's unsaved text.\n",
    "Brismond 1.03", kOptions};

}  // namespace

int main(int argc, char** argv) {
  int code = 0;
  if (StartProgram(argc, argv, BreakMode::kEndsAtOnce, kAbout, &code)) return code;
  if (ArgCount() > 0) return UsageError(kAbout, "unexpected argument '" + std::string(Arg(1)) + "'");
  // The protocol's streams are the server's alone: a run that reads standard input (an
  // include line "#" alone) reads nothing, and what a run would show goes to the log.
  OsHandle in = kOsNoHandle, out = kOsNoHandle;
  if (OsTakeStandardStreams(&in, &out) != 0) return 1;
  LspServer server;
  server.programPath = std::string(Arg(0));
  static char buffer[1 << 16];
  while (server.phase != ServerPhase::kExited) {
    size_t got = 0;
    if (OsRead(in, buffer, sizeof buffer, &got) != 0 || got == 0) break;
    ServeBytes(&server, buffer, got);
    if (server.output.empty()) continue;
    if (OsWriteAll(out, server.output.data(), server.output.size()) != 0) return 1;
    server.output.clear();
  }
  // The input ended without exit: the client is gone, which the protocol counts as failure.
  return server.exitCode;
}
