// Documents are named by "file" URIs in the protocol and by paths in the tools: the one
// turned into the other, percent-encoding undone and made.
#ifndef LSP_URI_H_
#define LSP_URI_H_

#include <string>
#include <string_view>

// The path of a "file" URI: "file:///dir/a.src" gives "/dir/a.src", "file:///C:/dir/a.src"
// and "file:///c%3A/dir/a.src" give "C:/dir/a.src", "file://host/share/a" gives
// "//host/share/a". False for any other scheme or a path that holds a NUL.
bool PathFromUri(std::string_view uri, std::string* path);
// The "file" URI of an absolute path ("\" read as "/"); every byte but the unreserved ones
// and "/" percent-encoded, a drive letter's colon kept.
std::string UriFromPath(std::string_view path);

#endif  // LSP_URI_H_
