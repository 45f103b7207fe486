// Documents are named by "file" URIs in the protocol and by paths in the tools: the one
// turned into the other, percent-encoding undone and made.
#include "lsp/uri.h"

namespace {

// Gives -1 for a character that is no hex digit, which lets Decode tell a real escape from a stray
// "%".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsUnreserved(unsigned char c) {
  return IsLetter(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// A broken escape is copied as it stands. A NUL, raw or written %00, fails the whole text, and out
// then holds only the part before it.
bool Decode(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must lie inside the text: in "/a%2" the "%" is at 2 and 2 + 2 is not below 4, so
    // it is kept.
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      c = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    }
    if (c == '\0') return false;
    out->push_back(c);
  }
  return true;
}

}  // namespace

bool PathFromUri(std::string_view uri, std::string* path) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    char c = uri[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  std::string_view rest = uri.substr(kScheme.size());
  // The query and fragment are cut before decoding, so an encoded %3F or %23 remains part of the
  // path.
  size_t cut = rest.find_first_of("?#");
  if (cut != std::string_view::npos) rest = rest.substr(0, cut);
  size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  std::string_view rest_path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  if (host == "localhost") host = {};
  std::string decoded;
  if (!Decode(rest_path, &decoded)) return false;
  // "/C:/dir": a drive letter's path has no slash in front.
  if (decoded.size() >= 3 && decoded[0] == '/' && IsLetter(decoded[1]) && decoded[2] == ':') {
    decoded.erase(0, 1);
    // The letter is made upper case so that "c%3A" and "C:" name one path.
    decoded[0] = static_cast<char>(decoded[0] >= 'a' ? decoded[0] - 'a' + 'A' : decoded[0]);
  }
  if (host.empty()) {
    *path = decoded;
  } else {
    std::string decoded_host;
    if (!Decode(host, &decoded_host)) return false;
    *path = "//" + decoded_host + decoded;
  }
  return !path->empty();
}

std::string UriFromPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  std::string slashed(path);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  // A drive path gets a slash in front, "C:/src" becoming "/C:/src", so that the drive is not read
  // as a host.
  if (slashed.size() >= 2 && IsLetter(slashed[0]) && slashed[1] == ':') slashed.insert(0, "/");
  size_t start = 0;
  if (slashed.size() >= 2 && slashed[0] == '/' && slashed[1] == '/') start = 2;  // a host's share
  else if (slashed.empty() || slashed[0] != '/') uri.push_back('/');
  uri.append(slashed, 0, start);
  for (size_t i = start; i < slashed.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(slashed[i]);
    // After that slash the drive's colon is at index 2; a colon anywhere else becomes %3A.
    bool drive_colon = c == ':' && i == 2 && slashed[0] == '/' && IsLetter(slashed[1]);
    if (IsUnreserved(c) || c == '/' || drive_colon) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      // The high four bits come first: a space, 0x20, becomes "%20".
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  return uri;
}
