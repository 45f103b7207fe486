// Text: the byte string of 0 to 255 bytes that every tool of the chain works in.
// Every store, append and join keeps the first 255 bytes, so no caller has to cut.
#ifndef COMMON_TEXT_H_
#define COMMON_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Copies n bytes (n <= 255, the stretches do not overlap). Lines are mostly short: a copy
// of up to 32 bytes is two overlapping moves of a power of two, without a library call.
inline void CopyBytes(char* to, const char* from, size_t n) {
  if (n >= 16) {
    if (n > 32) {
      std::memcpy(to, from, n);
      return;
    }
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

class Text {
 public:
  static constexpr size_t kMax = 255;
  static constexpr size_t npos = static_cast<size_t>(-1);

  Text() : length_(0) {}
  Text(const char* s) { Assign(s, std::strlen(s)); }  // NOLINT: implicit on purpose
  Text(const char* s, size_t n) { Assign(s, n); }
  Text(std::string_view s) { Assign(s.data(), s.size()); }  // NOLINT

  // Replaces the contents; keeps the first 255 bytes of s.
  void Assign(const char* s, size_t n) {
    length_ = static_cast<uint8_t>(n < kMax ? n : kMax);
    CopyBytes(bytes_, s, length_);
  }

  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return bytes_; }
  // 0-based; REQUIRES: i < size().
  char operator[](size_t i) const { return bytes_[i]; }
  unsigned char Byte(size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  std::string_view view() const { return std::string_view(bytes_, length_); }
  std::string str() const { return std::string(bytes_, length_); }

  void clear() { length_ = 0; }
  // Keeps the first n bytes (all of them when n is not less than the size).
  void Truncate(size_t n) {
    if (n < length_) length_ = static_cast<uint8_t>(n);
  }
  // Appends what still fits; the rest is dropped.
  Text& Append(const char* s, size_t n) {
    size_t room = kMax - length_;
    if (n > room) n = room;
    CopyBytes(bytes_ + length_, s, n);
    length_ = static_cast<uint8_t>(length_ + n);
    return *this;
  }
  Text& Append(const Text& t) { return Append(t.bytes_, t.length_); }
  Text& Append(std::string_view s) { return Append(s.data(), s.size()); }
  Text& Append(const char* s) { return Append(s, std::strlen(s)); }
  Text& Append(char c) {
    if (length_ < kMax) bytes_[length_++] = c;
    return *this;
  }
  Text& operator+=(const Text& t) { return Append(t); }
  Text& operator+=(char c) { return Append(c); }
  // Puts c in front, dropping the last byte when the text is full.
  void Prepend(char c) {
    size_t keep = length_ < kMax ? length_ : kMax - 1;
    std::memmove(bytes_ + 1, bytes_, keep);
    bytes_[0] = c;
    length_ = static_cast<uint8_t>(keep + 1);
  }

  // The bytes from 0-based start, at most count of them; empty when start is past the end.
  Text Sub(size_t start, size_t count = npos) const {
    if (start >= length_) return Text();
    size_t n = length_ - start;
    if (count < n) n = count;
    return Text(bytes_ + start, n);
  }
  // 0-based index of the first c at or after from, or npos.
  size_t Find(char c, size_t from = 0) const {
    if (from >= length_) return npos;
    const void* at = std::memchr(bytes_ + from, c, length_ - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - bytes_) : npos;
  }
  // 0-based index of the last c, or npos.
  size_t FindLast(char c) const {
    for (size_t i = length_; i > 0; --i)
      if (bytes_[i - 1] == c) return i - 1;
    return npos;
  }

  friend bool operator==(const Text& a, const Text& b) {
    return a.length_ == b.length_ && std::memcmp(a.bytes_, b.bytes_, a.length_) == 0;
  }
  friend bool operator!=(const Text& a, const Text& b) { return !(a == b); }
  friend Text operator+(Text a, const Text& b) { return a.Append(b); }

 private:
  uint8_t length_;
  char bytes_[kMax];
};

#endif  // COMMON_TEXT_H_
