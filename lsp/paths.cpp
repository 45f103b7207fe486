// Paths as the server compares them: the names a run opened made absolute against the
// run's folder, "." and ".." parts resolved by their text, "/" between parts.
#include "lsp/paths.h"

#include <vector>

namespace {

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The root of a path ("/", "//", "C:/") and its length in the path; empty for none.
std::string RootOf(std::string_view path, size_t* length) {
  // Two slashes must be tried before one, or "//host/x" would be taken as rooted at "/" and lose
  // its second slash when normalised.
  if (path.size() >= 2 && (path[0] == '/' || path[0] == '\\') && (path[1] == '/' || path[1] == '\\')) {
    *length = 2;
    return "//";
  }
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
    *length = 1;
    return "/";
  }
  // The slash after the colon is required: "C:x" has no root here and counts as relative. The
  // letter keeps its case.
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && (path[2] == '/' || path[2] == '\\')) {
    *length = 3;
    return std::string(path.substr(0, 2)) + "/";
  }
  *length = 0;
  return "";
}

}  // namespace

bool IsAbsolutePath(std::string_view path) {
  size_t length = 0;
  return !RootOf(path, &length).empty();
}

std::string NormalPath(std::string_view path) {
  size_t root_length = 0;
  std::string root = RootOf(path, &root_length);
  std::vector<std::string_view> parts;
  size_t at = root_length;
  // The bound includes path.size(), where the part is empty and dropped; at then moves past the
  // end and the loop stops.
  while (at <= path.size()) {
    size_t end = path.find_first_of("/\\", at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    if (part == "..") {
      // With a root, a ".." that has nothing left to take away is dropped: "/p/../../x" gives
      // "/x". Without one it is kept, and a later ".." must not remove it: "a/../../b" gives
      // "../b".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (root.empty()) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string normal = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) normal += '/';
    normal.append(parts[i]);
  }
  // A relative path whose parts all cancel out, such as "a/..", names the folder itself.
  return normal.empty() ? "." : normal;
}

std::string AbsolutePath(std::string_view folder, std::string_view name) {
  if (IsAbsolutePath(name)) return NormalPath(name);
  std::string joined(folder);
  joined += '/';
  joined.append(name);
  return NormalPath(joined);
}

std::string FolderOf(std::string_view path) {
  size_t root_length = 0;
  std::string root = RootOf(path, &root_length);
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return ".";
  // The last slash is part of the root, so the whole root is the folder: "C:/a" gives "C:/", not
  // "C:".
  if (cut < root_length) return root;
  return std::string(path.substr(0, cut));
}

std::string_view LastPart(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string RelativePath(std::string_view folder, std::string_view path) {
  size_t folder_root = 0, path_root = 0;
  if (RootOf(folder, &folder_root) != RootOf(path, &path_root)) return "";
  auto split = [](std::string_view text) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('/', at);
      if (end == std::string_view::npos) end = text.size();
      if (end > at) parts.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return parts;
  };
  std::vector<std::string_view> from = split(folder.substr(folder_root));
  std::vector<std::string_view> to = split(path.substr(path_root));
  // Counts the leading parts both share. From "/p/src" to "/p/lib/Video.mac" that is one, so "src"
  // becomes one "../" and "lib/Video.mac" follows. Whole parts are compared, so "/lib" and
  // "/library" share none.
  size_t same = 0;
  while (same < from.size() && same < to.size() && from[same] == to[same]) ++same;
  std::string relative;
  for (size_t i = same; i < from.size(); ++i) relative += "../";
  for (size_t i = same; i < to.size(); ++i) {
    relative.append(to[i]);
    if (i + 1 < to.size()) relative += '/';
  }
  return relative;
}
