// Views of bytes that live as long as a run (in a library's lines or a prepared
// definition), and the hash that lets maps keyed by names be searched with a view.
#ifndef EXPANDER_BYTE_VIEW_H_
#define EXPANDER_BYTE_VIEW_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A stretch of at most 255 bytes that outlives the code holding it.
struct ByteView {
  const char* bytes;
  uint8_t length;
  std::string_view view() const { return std::string_view(bytes, length); }
};

// A hash for names (a call's "object.method", a library's path) over every byte, eight at
// a time, so names that differ only in their middle do not share a bucket. It lets a map
// keyed by std::string be searched with a string_view.
struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    uint64_t hash = 0x9E3779B97F4A7C15u ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
      hash ^= hash >> 32;
    }
    for (; i < s.size(); ++i) hash = (hash ^ static_cast<unsigned char>(s[i])) * 0x100000001B3u;
    return static_cast<size_t>(hash ^ (hash >> 29));
  }
};

#endif  // EXPANDER_BYTE_VIEW_H_
