// Call splitting and parameter binding: a call text cut into object, method and argument
// text, and the actual arguments bound to parameter numbers with the header's defaults.
#include "expander/call_binding.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A text of 255 bytes has at most 256 arguments, so parameter numbers run to 256.
constexpr size_t kMaxParameters = Text::kMax + 1;

struct Keys {
  std::array<std::array<char, 4>, kMaxParameters + 1> digits{};
  std::array<uint8_t, kMaxParameters + 1> length{};
};

constexpr Keys MakeKeys() {
  Keys keys;
  for (size_t n = 1; n <= kMaxParameters; ++n) {
    char reversed[4] = {};
    size_t k = 0;
    for (size_t v = n; v; v /= 10) reversed[k++] = static_cast<char>('0' + v % 10);
    for (size_t i = 0; i < k; ++i) keys.digits[n][i] = reversed[k - 1 - i];
    keys.length[n] = static_cast<uint8_t>(k);
  }
  return keys;
}

constexpr Keys kKeys = MakeKeys();

}  // namespace

std::string_view ParameterKey(size_t n) {
  return std::string_view(kKeys.digits[n].data(), kKeys.length[n]);
}

namespace {

// The characters the cutting and splitting look for, so that a scan tests one table entry
// per character.
enum : uint8_t { kAt = kValueHasAt, kDot = kValueHasDot, kOpen = 4, kClose = 8, kComma = 16 };
constexpr uint8_t kParenthesis = kOpen | kClose;

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  classes['('] = kOpen;
  classes[')'] = kClose;
  classes['.'] = kDot;
  classes[','] = kComma;
  classes['@'] = kAt;
  return classes;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

uint8_t ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// The index behind the last character of text[0, i) whose class is one of classes; 0 when
// there is none.
size_t Behind(const char* text, size_t i, uint8_t classes) {
  while (i > 0 && !(ClassOf(text[i - 1]) & classes)) --i;
  return i;
}

// A part gathered backwards, a stretch of the text at a time: a view of the text while
// each stretch ends where the part so far begins, else moved to room (255 bytes) and
// built there. The stretches are disjoint pieces of a text of at most 255 bytes.
struct Gathering {
  const char* begin;  // the part so far: [begin, end)
  const char* end;
  char* room;
  bool inRoom;
};

// Puts the n bytes at from (n > 0) in front of the part.
void Prepend(Gathering* part, const char* from, size_t n) {
  if (!part->inRoom) {
    if (part->begin == part->end || from + n == part->begin) {
      if (part->begin == part->end) part->end = from + n;
      part->begin = from;
      return;
    }
    size_t length = static_cast<size_t>(part->end - part->begin);
    char* end = part->room + Text::kMax;
    std::memcpy(end - length, part->begin, length);
    part->begin = end - length;
    part->end = end;
    part->inRoom = true;
  }
  part->begin -= n;
  std::memcpy(const_cast<char*>(part->begin), from, n);
}

ByteView Gathered(const Gathering& part) {
  return ByteView{part.begin, static_cast<uint8_t>(part.end - part.begin)};
}

// The argument text: scanning from the ")" at close to the nearest "(" in front of it, a
// ")" met on the way is passed over and the character in front of it taken unless it is
// the "(". Returns one past that "(", or 0 (the argument text empty) when there is none.
size_t CutArguments(const char* text, size_t close, CallParts* parts) {
  if (close == 0) return 0;
  if (text[close - 1] == '(') return close;
  // The character in front of a ")" is taken whatever it is, a ")" too.
  size_t i = Behind(text, close - 1, kParenthesis);
  Gathering part{text + i, text + close, parts->argumentRoom, false};
  for (;;) {
    if (i == 0) return 0;
    if (text[i - 1] == '(') break;
    size_t run_end = --i;  // past the ")"
    if (i == 0) return 0;
    if (text[i - 1] == '(') break;
    i = Behind(text, i - 1, kParenthesis);
    Prepend(&part, text + i, run_end - i);
  }
  parts->arguments = Gathered(part);
  return i;
}

// The method: scanning from the end, characters are collected up to a "."; a ")" stops
// the collecting until its "(" is passed, and the character in front of a passed "(" is
// taken whatever it is. text[tail, n) holds no parenthesis; open is one past the "(" in
// front of the text's last parenthesis (0 when there is none), as the argument text found.
void CutMethod(const char* text, size_t n, size_t tail, size_t open, CallParts* parts) {
  size_t i = n;
  while (i > tail && text[i - 1] != '.') --i;
  if (i > tail) {
    parts->method = ByteView{text + i, static_cast<uint8_t>(n - i)};
    return;
  }
  if (open == 0) return;  // the scan ran off the start
  Gathering part{text + tail, text + n, parts->methodRoom, false};
  i = open - 1;  // text[i] is the "(" passed; text[0, i) is left
  for (;;) {
    if (i == 0) return;
    if (text[i - 1] == '.') break;
    // The character in front of the "(", and the run in front of it.
    size_t run_end = i;
    i = Behind(text, i - 1, kDot | kParenthesis);
    Prepend(&part, text + i, run_end - i);
    if (i == 0) return;
    char c = text[--i];
    if (c == '.') break;
    if (c == ')') {  // not collecting until the next "(" to the left
      while (i > 0 && text[i - 1] != '(') --i;
      if (i == 0) return;
      --i;
    }
  }
  parts->method = Gathered(part);
}

// Hands each argument of text, in order, to visit(view into text, marks), marks holding
// kAt when it holds an "@" and kDot when it holds a ".": the stretches between the commas
// (every "," separates; an empty text has no argument, a trailing "," gives a last, empty
// one).
template <typename Visit>
void ForEachArgument(std::string_view text, Visit visit) {
  if (text.empty()) return;
  const char* start = text.data();
  const char* end = start + text.size();
  uint8_t marks = 0;
  for (const char* at = start; at != end; ++at) {
    uint8_t c = ClassOf(*at);
    if (c & kComma) {
      visit(ByteView{start, static_cast<uint8_t>(at - start)}, marks);
      start = at + 1;
      marks = 0;
    } else {
      marks |= c;
    }
  }
  visit(ByteView{start, static_cast<uint8_t>(end - start)}, marks);
}

uint8_t MarksOf(ByteView value) {
  uint8_t marks = 0;
  for (uint8_t i = 0; i < value.length; ++i) marks |= ClassOf(value.bytes[i]);
  return marks;
}

// Sets binding to the pair of parameter number n (its label room left as it is).
void Bind(Binding* binding, size_t n, ByteView value, uint8_t marks) {
  std::string_view key = ParameterKey(n);
  binding->key = key.data();
  binding->value = value.bytes;
  binding->keyLength = static_cast<uint8_t>(key.size());
  binding->valueLength = value.length;
  binding->valueMarks = marks & (kAt | kDot);
}

}  // namespace

void GrowBindings(BindingList* list) {
  size_t size = list->roomSize * 2 + 16;
  std::unique_ptr<Binding[]> room(new Binding[size]);
  std::copy(list->room.get(), list->room.get() + list->count, room.get());
  list->room = std::move(room);
  list->roomSize = size;
}

// The argument text and the method both skip the argument list, so its "(" is found once.
void CutCall(const char* text, size_t n, CallParts* parts) {
  const void* dot = std::memchr(text, '.', n);
  parts->objectLength = dot ? static_cast<size_t>(static_cast<const char*>(dot) - text) : 0;
  parts->method = ByteView{text, 0};
  parts->arguments = ByteView{text, 0};
  size_t tail = Behind(text, n, kParenthesis);  // text[tail, n) holds no parenthesis
  size_t open = tail;  // one past the "(" in front of the last parenthesis
  if (tail > 0 && text[tail - 1] == ')') open = CutArguments(text, tail - 1, parts);
  CutMethod(text, n, tail, open, parts);
}

void SplitArgumentViews(std::string_view text, std::vector<ByteView>* arguments) {
  ForEachArgument(text, [arguments](ByteView value, uint8_t) { arguments->push_back(value); });
}

// Value n is the actual argument, unless that is missing or empty and a default list
// exists: then the default of that position, when it has one. An argument text and a
// header's list of 255 bytes hold at most 256 values, so room for that many is made first.
void BindArguments(std::string_view arguments, const std::vector<ByteView>& defaults,
                   BindingList* bindings) {
  while (bindings->roomSize < kMaxParameters) GrowBindings(bindings);
  Binding* room = bindings->room.get();
  size_t given = defaults.size();
  size_t actual = 0;
  ForEachArgument(arguments, [&actual, &defaults, given, room](ByteView value, uint8_t marks) {
    if (value.length == 0 && actual < given) {
      value = defaults[actual];
      marks = MarksOf(value);
    }
    ++actual;
    Bind(&room[actual - 1], actual, value, marks);
  });
  for (size_t k = actual; k < given; ++k) Bind(&room[k], k + 1, defaults[k], MarksOf(defaults[k]));
  bindings->count = actual > given ? actual : given;
}
