// Views of bytes that live as long as a run (in a library's lines or a prepared
// definition), and the hash and equality that let maps keyed by names be searched with a
// view.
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

inline uint64_t LoadWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

inline uint32_t LoadHalfWord(const char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// The last n bytes (1 to 7) in front of end as one word: loads that overlap, without a
// byte loop. Words of different stretches of one length differ.
inline uint64_t TailWord(const char* end, size_t n) {
  if (n >= 4) return LoadHalfWord(end - n) | uint64_t{LoadHalfWord(end - 4)} << 32;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(end - n);
  return at[0] | uint64_t{at[n / 2]} << 8 | uint64_t{at[n - 1]} << 16;
}

// Whether n bytes at a and b are the same. Names are mostly a few bytes: compared a word
// at a time, the last word overlapping the one before, without a library call.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      if (LoadWord(a + i) != LoadWord(b + i)) return false;
    return LoadWord(a + n - 8) == LoadWord(b + n - 8);
  }
  return n == 0 || TailWord(a + n, n) == TailWord(b + n, n);
}

// A hash for names (a call's "object.method", a library's path) over every byte, eight at
// a time, so names that differ only in their middle do not share a bucket. It lets a map
// keyed by std::string be searched with a string_view.
struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    uint64_t hash = 0x9E3779B97F4A7C15u ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      hash = (hash ^ LoadWord(s.data() + i)) * 0xFF51AFD7ED558CCDu;
      hash ^= hash >> 32;
    }
    if (i < s.size()) {
      hash = (hash ^ TailWord(s.data() + s.size(), s.size() - i)) * 0xFF51AFD7ED558CCDu;
      hash ^= hash >> 32;
    }
    return static_cast<size_t>(hash ^ (hash >> 29));
  }
};

// The equality that goes with ViewHash: a std::string key compared with a string_view.
struct ViewEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
  }
};

#endif  // EXPANDER_BYTE_VIEW_H_
