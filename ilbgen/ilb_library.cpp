// The ILB sprite library: gathering sprite files into fixed buffers, building the count
// byte and offset table, and writing the library; the whole run of ilbgen.
#include "ilbgen/ilb_library.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/console.h"
#include "common/dos_file.h"
#include "common/dos_search.h"
#include "common/options.h"
#include "common/program_end.h"

IlbState ilb;

const char kIlbBanner[] = "Quenor ILB generator";
const char kIlbUsage[] = "Parameters: Sprite mask(*.spr) ILB filename(test.ilb)";
// "Файл библиотеки спрайтов не может быть размером более 16КБайт"
const char kDataLimitMessage[] =
    "\x94\xA0\xA9\xAB \xA1\xA8\xA1\xAB\xA8\xAE\xE2\xA5\xAA\xA8 \xE1\xAF\xE0\xA0\xA9\xE2\xAE\xA2 "
    "\xAD\xA5 \xAC\xAE\xA6\xA5\xE2 \xA1\xEB\xE2\xEC \xE0\xA0\xA7\xAC\xA5\xE0\xAE\xAC "
    "\xA1\xAE\xAB\xA5\xA5 16\x8A\x81\xA0\xA9\xE2";
// "Библиотека спрайтов не может содержать более 255 спрайтов"
const char kSpriteLimitMessage[] =
    "\x81\xA8\xA1\xAB\xA8\xAE\xE2\xA5\xAA\xA0 \xE1\xAF\xE0\xA0\xA9\xE2\xAE\xA2 "
    "\xAD\xA5 \xAC\xAE\xA6\xA5\xE2 \xE1\xAE\xA4\xA5\xE0\xA6\xA0\xE2\xEC "
    "\xA1\xAE\xAB\xA5\xA5 255 \xE1\xAF\xE0\xA0\xA9\xE2\xAE\xA2";

namespace {

// A limit the program handles itself: its message, then exit code 1 with no library.
[[noreturn]] void EndAtLimit(const char* message) {
  ConsoleLine(message);
  EndProgram(1);
}

// One block read: as many bytes as the file gives, up to n.
size_t ReadBlock(DosFile* file, unsigned char* buffer, size_t n) {
  size_t got = 0;
  while (got < n) {
    size_t part = DosRead(file, buffer + got, n - got);
    if (part == 0) break;
    got += part;
  }
  return got;
}

}  // namespace

int RunIlbgen() {
  ConsoleLine(kIlbBanner);
  if (ArgCount() != 2) {
    ConsoleLine(kIlbUsage);
    // Asked for nothing, it has done what was asked; else a build must not go on.
    return ArgCount() == 0 ? 0 : kUsageExitCode;
  }
  GatherSprites(Arg(1));
  BuildIndex();
  WriteLibrary(Arg(2));
  return 0;
}

void GatherSprites(std::string_view mask) {
  ilb.dataLength = 0;
  ilb.spriteCount = 0;
  // The library is written only after the search, so a library that matches its own
  // mask is gathered with its old contents.
  std::string_view directory = DosMaskDirectory(mask);
  for (const std::string& found : DosFindFiles(mask)) {
    if (ilb.spriteCount == kMaxSprites) EndAtLimit(kSpriteLimitMessage);
    AddSprite(directory, std::string_view(found).substr(directory.size()));
  }
}

void AddSprite(std::string_view directory, std::string_view name) {
  DosFile file;
  DosOpenFound(directory, name, &file);
  size_t n = ReadBlock(&file, ilb.readBuffer, kSpriteDataSize);
  // The limit falls on the 16384th byte gathered, even the very last one.
  if (ilb.dataLength + n >= kSpriteDataSize) EndAtLimit(kDataLimitMessage);
  std::memcpy(ilb.spriteData + ilb.dataLength, ilb.readBuffer, n);
  ilb.dataLength = static_cast<uint16_t>(ilb.dataLength + n);
  ilb.spriteSizes[ilb.spriteCount] = static_cast<uint16_t>(n);
  ++ilb.spriteCount;
  DosClose(&file);
}

void BuildIndex() {
  ilb.libraryIndex[0] = ilb.spriteCount;
  ilb.indexLength = 1;
  uint16_t offset = static_cast<uint16_t>(2 * ilb.spriteCount + 1);
  for (unsigned k = 0; k < ilb.spriteCount; ++k) {
    ilb.libraryIndex[ilb.indexLength] = static_cast<unsigned char>(offset % 256);
    ilb.libraryIndex[ilb.indexLength + 1] = static_cast<unsigned char>(offset / 256);
    ilb.indexLength = static_cast<uint16_t>(ilb.indexLength + 2);
    offset = static_cast<uint16_t>(offset + ilb.spriteSizes[k]);
  }
}

void WriteLibrary(std::string_view name) {
  DosFile file;
  DosCreate(name, &file);
  DosWrite(&file, ilb.libraryIndex, ilb.indexLength);
  if (ilb.dataLength > 0) DosWrite(&file, ilb.spriteData, ilb.dataLength);
  DosClose(&file);
}
