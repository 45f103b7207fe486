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
#include "common/report.h"

IlbState ilb;

const char kIlbBanner[] = "Quenor ILB generator";

namespace {

// A limit the program handles itself: its message, then exit code 1 with no library.
// file: the sprite that reached it.
[[noreturn]] void EndAtLimit(MessageId id, std::string_view directory, std::string_view file) {
  Message m;
  m.id = id;
  m.words = {DosPath(directory) + std::string(file)};
  Report(m);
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
    Message usage;
    usage.id = MessageId::kIlbUsage;
    usage.words = {std::to_string(ArgCount())};
    Report(usage);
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
    std::string_view name = std::string_view(found).substr(directory.size());
    if (ilb.spriteCount == kMaxSprites) EndAtLimit(MessageId::kSpriteCountLimit, directory, name);
    AddSprite(directory, name);
  }
}

void AddSprite(std::string_view directory, std::string_view name) {
  DosFile file;
  DosOpenFound(directory, name, &file);
  size_t n = ReadBlock(&file, ilb.readBuffer, kSpriteDataSize);
  // The limit falls on the 16384th byte gathered, even the very last one.
  if (ilb.dataLength + n >= kSpriteDataSize) EndAtLimit(MessageId::kSpriteDataLimit, directory, name);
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
