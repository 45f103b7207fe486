// Text lines by the DOS rules, read straight from the handle's buffer so that a large
// file costs little more than copying it.
#include "common/text_file.h"

#include <cstring>

namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCtrlZ = 0x1A;

// Where the text stops in the buffer: at its first Ctrl-Z, found once per refill (the
// text never goes past one), or at the end of the buffered bytes.
size_t TextStop(DosFile* file) {
  if (file->ctrl_z == DosFile::kNotScanned) {
    const void* z = std::memchr(file->buffer + file->begin, kCtrlZ, file->end - file->begin);
    file->ctrl_z = z ? static_cast<size_t>(static_cast<const unsigned char*>(z) - file->buffer)
                     : file->end;
  }
  return file->ctrl_z;
}

}  // namespace

bool TextEnded(DosFile* file) {
  return !DosFill(file) || file->buffer[file->begin] == kCtrlZ;
}

size_t ReadTextLineInto(DosFile* file, char* bytes) {
  size_t length = 0;
  while (DosFill(file)) {
    const unsigned char* start = file->buffer + file->begin;
    size_t stop = TextStop(file);
    size_t left = stop - file->begin;
    const void* cr = std::memchr(start, kCr, left);
    size_t run = cr ? static_cast<size_t>(static_cast<const unsigned char*>(cr) - start) : left;
    size_t keep = run < Text::kMax - length ? run : Text::kMax - length;
    std::memcpy(bytes + length, start, keep);  // the rest of a long line is skipped
    length += keep;
    file->begin += run;
    if (!cr) {
      if (stop < file->end) break;  // a Ctrl-Z ends the text; it is never consumed
      continue;                     // the line goes on in the next refill
    }
    ++file->begin;  // the CR
    if (DosFill(file) && file->buffer[file->begin] == kLf) ++file->begin;
    break;
  }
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
