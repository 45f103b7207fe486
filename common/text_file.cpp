// Text lines by the DOS rules, read straight from the handle's buffer so that a large
// file costs little more than copying it.
#include "common/text_file.h"

#include <cstring>

namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCtrlZ = 0x1A;

}  // namespace

bool TextEnded(DosFile* file) {
  return !DosFill(file) || file->buffer[file->begin] == kCtrlZ;
}

size_t ReadTextLineInto(DosFile* file, char* bytes, bool* cut) {
  size_t length = 0;
  bool skipped = false;
  while (DosFill(file)) {
    const unsigned char* start = file->buffer + file->begin;
    size_t left = file->end - file->begin;
    const void* cr = std::memchr(start, kCr, left);
    size_t run = cr ? static_cast<size_t>(static_cast<const unsigned char*>(cr) - start) : left;
    const void* z = std::memchr(start, kCtrlZ, run);  // a Ctrl-Z ends the text, unconsumed
    if (z) run = static_cast<size_t>(static_cast<const unsigned char*>(z) - start);
    size_t keep = run < Text::kMax - length ? run : Text::kMax - length;
    std::memcpy(bytes + length, start, keep);  // the rest of a long line is skipped
    length += keep;
    skipped |= keep < run;
    file->begin += run;
    if (z) break;
    if (!cr) continue;  // the line goes on in the next refill
    ++file->begin;      // the CR
    if (DosFill(file) && file->buffer[file->begin] == kLf) ++file->begin;
    break;
  }
  if (cut) *cut = skipped;
  return length;
}

Text ReadTextLine(DosFile* file) {
  char bytes[Text::kMax];
  size_t length = ReadTextLineInto(file, bytes);
  return Text(bytes, length);
}

void WriteTextLine(DosFile* file, const Text& line) {
  char bytes[Text::kMax + 2];
  std::memcpy(bytes, line.data(), line.size());
  bytes[line.size()] = '\r';
  bytes[line.size() + 1] = '\n';
  DosWrite(file, bytes, line.size() + 2);
}
