// The ILB sprite library: gathering sprite files into fixed buffers, building the count
// byte and offset table, and writing the library; the whole run of ilbgen.
#ifndef ILBGEN_ILB_LIBRARY_H_
#define ILBGEN_ILB_LIBRARY_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

// Sprite data stop at 16383 bytes: the 16384th byte gathered is the limit.
constexpr size_t kSpriteDataSize = 16384;
// The count byte holds at most 255 sprites.
constexpr size_t kMaxSprites = 255;

// All of ilbgen's state; fixed in size, nothing is allocated.
struct IlbState {
  unsigned char spriteData[kSpriteDataSize];  // the gathered bytes, in gathering order
  uint16_t dataLength;                        // bytes used in spriteData
  uint16_t spriteSizes[256];                  // bytes taken from each gathered file
  uint8_t spriteCount;                        // files gathered
  unsigned char libraryIndex[512];            // count byte and offset table, as written
  uint16_t indexLength;                       // 1 + 2 * spriteCount once built
  unsigned char readBuffer[kSpriteDataSize];  // one sprite file as read, before it is taken
};

extern IlbState ilb;

extern const char kIlbBanner[];

// The run: banner, then either the usage line (argument count not 2) or the library of
// every file matching argument 1 written as argument 2. Returns the exit code: 0, or
// kUsageExitCode when one, three or more arguments were given.
// REQUIRES: ConsoleOpen and CommandLineInit done.
int RunIlbgen();

// Starts an empty library and gathers every file that mask matches, in name order.
// A 256th match ends the program with the sprite-limit message and exit code 1.
void GatherSprites(std::string_view mask);

// Appends the bytes of a file the search found (at most 16384 are read) as one more
// sprite: the mask's directory part, then the name as listed. The 16384th byte of data
// ends the program with the limit message and exit code 1.
// REQUIRES: ilb.spriteCount < kMaxSprites.
void AddSprite(std::string_view directory, std::string_view name);

// Fills libraryIndex and indexLength from spriteCount and spriteSizes.
void BuildIndex();

// Writes the index, then the sprite data, as the library name (replaced whole).
void WriteLibrary(std::string_view name);

#endif  // ILBGEN_ILB_LIBRARY_H_
