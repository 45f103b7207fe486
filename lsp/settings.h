// What the client's initializationOptions set for every analysis: the run's current folder
// and brismond's --include-dir, --library-dir and --lf.
#ifndef LSP_SETTINGS_H_
#define LSP_SETTINGS_H_

#include <string>
#include <vector>

#include "lsp/json.h"

struct ServerSettings {
  std::string workingDirectory;  // empty: each document's own folder
  std::vector<std::string> includeDirs;
  std::vector<std::string> libraryDirs;
  bool lf = false;
};

// Reads the options that are there and of their type; anything else is left as it was.
// A folder may be given as a path or as a "file" URI.
void ReadSettings(const Json& options, ServerSettings* settings);

// What the settings ask of the process as a whole: lf is read by the text reader as
// brismond's --lf is, from the process's options, so it is set (or taken away) there.
void ApplyProcessSettings(const ServerSettings& settings);

#endif  // LSP_SETTINGS_H_
