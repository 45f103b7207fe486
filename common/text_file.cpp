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

Text ReadTextLine(DosFile* file) {
  char bytes[Text::kMax];
  size_t length = 0;
  while (DosFill(file)) {
    const unsigned char* start = file->buffer + file->begin;
    const unsigned char* stop = file->buffer + file->end;
    const unsigned char* p = start;
    while (p < stop && *p != kCr && *p != kCtrlZ) ++p;
    size_t run = static_cast<size_t>(p - start);
    size_t keep = run < Text::kMax - length ? run : Text::kMax - length;
    std::memcpy(bytes + length, start, keep);
    length += keep;
    file->begin += run;
    if (p == stop) continue;
    if (*p == kCtrlZ) break;  // ends the text; never consumed
    ++file->begin;            // the CR
    if (DosFill(file) && file->buffer[file->begin] == kLf) ++file->begin;
    break;
  }
  return Text(bytes, length);
}

void WriteTextLine(DosFile* file, const Text& line) {
  char bytes[Text::kMax + 2];
  std::memcpy(bytes, line.data(), line.size());
  bytes[line.size()] = '\r';
  bytes[line.size() + 1] = '\n';
  DosWrite(file, bytes, line.size() + 2);
}
