// Paths as the server compares them: the names a run opened made absolute against the
// run's folder, "." and ".." parts resolved by their text, "/" between parts.
#ifndef LSP_PATHS_H_
#define LSP_PATHS_H_

#include <string>
#include <string_view>

// True for "/x", "//host/x" and, as Windows names them, "C:/x" or "C:\x".
bool IsAbsolutePath(std::string_view path);
// The path with "\" read as "/", empty and "." parts dropped, and each ".." taking the part
// in front of it away (never past the root).
std::string NormalPath(std::string_view path);
// name made absolute against folder (when it is not already) and normalised.
std::string AbsolutePath(std::string_view folder, std::string_view name);
// The folder of a path: everything in front of its last "/" (the root stays itself).
std::string FolderOf(std::string_view path);
// The last part of a path.
std::string_view LastPart(std::string_view path);
// path as a name relative to folder ("a.inc", "sub/a.inc", "../lib/a.mac"); empty when the
// two share no root. REQUIRES: both normal and absolute.
std::string RelativePath(std::string_view folder, std::string_view path);

#endif  // LSP_PATHS_H_
