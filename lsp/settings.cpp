// What the client's initializationOptions set for every analysis: the run's current folder
// and brismond's --include-dir, --library-dir and --lf.
#include "lsp/settings.h"

#include "common/common_state.h"
#include "common/options.h"
#include "lsp/uri.h"

namespace {

// Text that begins with "file:" but is refused as a URI is kept as a plain path: "file:x" stays
// "file:x".
std::string FolderOf(const std::string& value) {
  std::string path;
  if (value.rfind("file:", 0) == 0 && PathFromUri(value, &path)) return path;
  return value;
}

// An absent member or one of another type leaves the folders as they were.
void ReadFolders(const Json& options, const char* name, std::vector<std::string>* folders) {
  const Json* list = JsonMember(options, name);
  if (!list) return;
  if (list->is_string()) {  // one folder given alone
    folders->assign(1, FolderOf(list->get_ref<const std::string&>()));
    return;
  }
  if (!list->is_array()) return;
  // Emptied only once the value is known to be a list, so [] takes away the earlier folders while
  // 5 keeps them.
  folders->clear();
  for (const Json& item : *list)
    if (item.is_string() && !item.get_ref<const std::string&>().empty())
      folders->push_back(FolderOf(item.get_ref<const std::string&>()));
}

}  // namespace

void ReadSettings(const Json& options, ServerSettings* settings) {
  if (!options.is_object()) return;
  const Json* folder = JsonMember(options, "workingDirectory");
  if (folder && folder->is_string()) settings->workingDirectory = FolderOf(folder->get_ref<const std::string&>());
  ReadFolders(options, "includeDirs", &settings->includeDirs);
  ReadFolders(options, "libraryDirs", &settings->libraryDirs);
  // The present value is the fallback, so a missing lf changes nothing.
  settings->lf = JsonBool(options, "lf", settings->lf);
}

// May be called again with the same settings: lf is added only while it is not in force, and
// turning it off removes every entry of that name.
void ApplyProcessSettings(const ServerSettings& settings) {
  auto& options = common.optionValues;
  if (!settings.lf) {
    std::erase_if(options, [](const auto& option) { return option.first == "lf"; });
  } else if (!LfEndsLines()) {
    options.emplace_back("lf", "");
  }
}
