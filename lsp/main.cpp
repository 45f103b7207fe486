// brismond-lsp: the Quenor language server. Speaks the language server protocol on standard
// input and output, and analyses each source by a whole run of the expander in memory.
#include <string>

#include "common/command_line.h"
#include "common/options.h"
#include "common/os.h"
#include "common/program_end.h"
#include "lsp/server.h"

namespace {

const ProgramAbout kAbout = {
    "brismond-lsp", "[--stdio]",
    "The Quenor language server: speaks the language server protocol (3.17) on standard\n"
    "input and output, for an editor that starts it. Diagnostics, go to definition, hover,\n"
    "completion of Object.Method calls and the definitions of a .mac library, from a run of\n"
    "brismond in memory over the editor's unsaved text. --stdio (what some clients pass)\n"
    "changes nothing.\n",
    false};

}  // namespace

int main(int argc, char** argv) {
  // "--stdio" names the one transport there is; every other word is the common options'.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--stdio") continue;
    tail += tail.empty() ? "" : " ";
    tail += argv[i];
  }
  std::string exe_path = OsExecutablePath();
  CommandLineSet(tail, exe_path.empty() && argc > 0 ? argv[0] : exe_path);
  int code = 0;
  if (HandleOptions(kAbout, &code)) return code;
  if (ArgCount() > 0) {
    std::string text = WrongOptionText(kAbout, "unexpected argument '" + std::string(Arg(1)) + "'");
    OsWriteAll(OsStandardError(), text.data(), text.size());
    return kUsageExitCode;
  }
  BreakEndsAtOnce();
  LspServer server;
  static char buffer[1 << 16];
  while (server.phase != ServerPhase::kExited) {
    size_t got = 0;
    if (OsRead(OsStandardInput(), buffer, sizeof buffer, &got) != 0 || got == 0) break;
    ServeBytes(&server, buffer, got);
    if (server.output.empty()) continue;
    if (OsWriteAll(OsStandardOutput(), server.output.data(), server.output.size()) != 0) return 1;
    server.output.clear();
  }
  // The input ended without exit: the client is gone, which the protocol counts as failure.
  return server.exitCode;
}
