// UTF-8 and CP866 names to UTF-16 and back, for the wide calls of a system that takes names
// in UTF-16; strict UTF-8 decoding, so a CP866 name is never taken for a UTF-8 one.
#include "common/wide_text.h"

#include "common/cp866.h"

namespace {

// Decodes one UTF-8 sequence at s[i]; false when it is not valid (overlong forms,
// surrogates, code points above U+10FFFF and cut sequences are not).
bool DecodeOne(std::string_view s, size_t* i, char32_t* out) {
  unsigned char b = static_cast<unsigned char>(s[*i]);
  size_t length;
  char32_t c;
  if (b < 0x80) {
    *out = b;
    ++*i;
    return true;
  } else if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    c = b & 0x07;
  } else {
    return false;
  }
  if (*i + length > s.size()) return false;
  for (size_t k = 1; k < length; ++k) {
    unsigned char t = static_cast<unsigned char>(s[*i + k]);
    if ((t & 0xC0) != 0x80) return false;
    c = (c << 6) | (t & 0x3F);
  }
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  *out = c;
  *i += length;
  return true;
}

void AppendUtf16(std::u16string* out, char32_t c) {
  if (c < 0x10000) {
    *out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    *out += static_cast<char16_t>(0xD800 + (c >> 10));
    *out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::u16string WideFromName(std::string_view name) {
  std::u16string wide;
  wide.reserve(name.size());
  size_t i = 0;
  char32_t c;
  while (i < name.size()) {
    if (!DecodeOne(name, &i, &c)) break;
    AppendUtf16(&wide, c);
  }
  if (i == name.size()) return wide;
  wide.clear();  // not UTF-8: a CP866 name
  for (char byte : name) {
    unsigned char b = static_cast<unsigned char>(byte);
    wide += b < 0x80 ? static_cast<char16_t>(b) : kCp866High[b - 0x80];
  }
  return wide;
}

std::string NameFromWide(std::u16string_view wide) {
  std::string name;
  name.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(&name, c);
  }
  return name;
}

std::u16string_view CommandTailOf(std::u16string_view command_line) {
  size_t i = 0;
  if (!command_line.empty() && command_line[0] == u'"') {
    size_t close = command_line.find(u'"', 1);
    i = close == std::u16string_view::npos ? command_line.size() : close + 1;
  } else {
    while (i < command_line.size() && !IsBlank(command_line[i])) ++i;
  }
  return command_line.substr(i);
}
