// The DOS directory search over the system's listing: DOS wildcard matching of names, and
// the listing of one directory's matching regular files in a fixed, case-folded name order.
#include "common/dos_search.h"

#include <algorithm>
#include <utility>

#include "common/common_state.h"
#include "common/dos_file.h"
#include "common/os.h"
#include "common/program_end.h"

namespace {

constexpr uint16_t kModule = 0x0003;

// The name part before the last "." and the extension after it (empty without a ".").
void SplitAtLastDot(std::string_view s, std::string_view* name, std::string_view* ext) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    *name = s;
    *ext = {};
  } else {
    *name = s.substr(0, dot);
    *ext = s.substr(dot + 1);
  }
}

// One part of a mask against the same part of a name. Past the end of the name part DOS
// sees padding, which only "?" (and "*") accept.
bool PartMatches(std::string_view mask, std::string_view part) {
  size_t i = 0;
  for (char c : mask) {
    if (c == '*') return true;
    if (i < part.size()) {
      if (c != '?' && DosFoldCase(c) != DosFoldCase(part[i])) return false;
      ++i;
    } else if (c != '?') {
      return false;
    }
  }
  return i == part.size();
}

[[noreturn]] void StopSearch(OsError err, uint16_t line) {
  RunErrorStop(DosErrorFromErrno(err, nullptr), ErrorSite{kModule, line});
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The directory to list for a mask's directory part as typed ("" is the current one).
std::string DirectoryToList(std::string_view dir_part) {
  if (dir_part.empty()) return ".";
  std::string_view dir = dir_part;
  while (!dir.empty() && IsSeparator(dir.back())) dir.remove_suffix(1);
  if (dir.empty()) return "/";
  return DosPath(dir);
}

}  // namespace

bool DosMaskMatches(std::string_view mask, std::string_view name) {
  std::string_view mask_name, mask_ext, file_name, file_ext;
  SplitAtLastDot(mask, &mask_name, &mask_ext);
  SplitAtLastDot(name, &file_name, &file_ext);
  return PartMatches(mask_name, file_name) && PartMatches(mask_ext, file_ext);
}

bool DosNameBefore(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = DosFoldCase(a[i]), y = DosFoldCase(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // std::string_view compares bytes as unsigned char
}

std::vector<std::string> DosFindFiles(std::string_view mask) {
  if (mask.size() > kDosNameMax) return {};  // a name never cut: no such path, no match
  std::string_view dir_part = DosMaskDirectory(mask);
  std::string_view file_mask = mask.substr(dir_part.size());

  std::vector<std::string> names;
  common.listings.failure = 0;
  std::string dir = DirectoryToList(dir_part);
  std::vector<std::string> listing;
  OsError err = 0;
  if (!OsListDirectory(dir, &listing, &err)) {
    // A directory that is not there has no match, as on DOS; one that fails to list stops,
    // and so does one that may be there under another case in a directory that failed to.
    int dos = OsDosError(err);
    if (dos == kFileNotFound || dos == kPathNotFound) {
      int failed = common.listings.failure ? OsDosError(common.listings.failure) : 0;
      if (failed == 0 || failed == kFileNotFound || failed == kPathNotFound) return names;
      err = common.listings.failure;
    }
    StopSearch(err, __LINE__);
  }
  for (std::string& name : listing) {
    // Another run's product being written here is no file of the user's: never a match.
    if (!DosMaskMatches(file_mask, name) || DosIsNewProductFile(name)) continue;
    OsEntry entry;
    err = OsLookUp(dir + "/" + name, &entry);
    if (err) StopSearch(err, __LINE__);  // what it is cannot be learned: never dropped unseen
    if (entry.kind == OsKind::kRegular) names.push_back(std::move(name));
  }

  std::sort(names.begin(), names.end(), DosNameBefore);
  for (std::string& name : names) name.insert(0, dir_part);
  return names;
}

std::string_view DosMaskDirectory(std::string_view mask) { return DosDirectoryPart(mask); }
