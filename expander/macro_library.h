// Macro library lookup: the definition of Object.Method in "Object.mac", beside the source
// first and beside the program only when that file cannot be opened.
#ifndef EXPANDER_MACRO_LIBRARY_H_
#define EXPANDER_MACRO_LIBRARY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text.h"
#include "expander/byte_view.h"
#include "expander/source_files.h"

// A library file's lines as read, each stored as its length byte and its bytes, in chunks
// that never move; a line is named by its place. Header names are found through an
// open-addressed table of places (first line of each name part), end lines through
// their sorted places, so the whole costs little more than the file itself.
struct MacroLibrary {
  bool probed = false;  // a lookup has asked whether the file can be opened (once per run)
  bool exists = false;
  bool loaded = false;
  uint16_t file = LineOrigin::kNoFile;  // its index in the run's table of files
  // A line's place is 32 bits, the chunk number above the place in the chunk: at most
  // 4096 chunks of 1 MiB. A library that needs more is the out-of-memory stop.
  static constexpr uint32_t kMaxChunks = 4096;
  uint32_t chunkLimit = kMaxChunks;  // lower only where a test needs a small library to fill it
  std::vector<std::unique_ptr<char[]>> chunks;
  std::vector<uint32_t> chunkUsed;    // bytes used in each chunk
  std::vector<uint32_t> headerSlots;  // place + 1 of a name part's first line; 0 empty
  uint32_t headerCount = 0;
  std::vector<uint32_t> endLines;  // places of the lines that are exactly "."
  std::vector<uint32_t> cutLines;  // places of the lines cut at 255 bytes, in order
  // Places of lines 1, 1 + kLinesPerCheckpoint, ...: a line's number is counted from the
  // one in front of it.
  static constexpr uint32_t kLinesPerCheckpoint = 64;
  std::vector<uint32_t> checkpoints;
  uint32_t lineCount = 0;
  uint32_t linesAfterLastEnd = 0;  // lines behind the last end line (all when there is none)
};

// The libraries of a run, each read once, by path.
struct MacroLibraries {
  std::string sourceDirectory;   // the source's directory part, as given
  std::vector<std::string> libraryDirectories;  // the folders sought next, each ended by "/"
  std::string programDirectory;  // the program's
  std::unordered_map<std::string, MacroLibrary, ViewHash, ViewEqual> byPath;
};

// Libraries are sought beside source (a DOS name), then in each of library_dirs (DOS names
// of folders), then beside the program at program_path.
void Init(MacroLibraries* libraries, std::string_view source,
          const std::vector<std::string>& library_dirs, std::string_view program_path);
// Frees every library. REQUIRES: no view into one is used again.
void Done(MacroLibraries* libraries);

// A definition found in a library: views of its header line and of its body lines, which
// live as long as the library, and where they stand.
struct FoundDefinition {
  ByteView header;
  std::vector<ByteView> body;
  std::vector<uint32_t> cutBody;  // the indexes in body of the lines cut when read, in order
  uint16_t file;        // the library's index in the run's table of files
  uint32_t headerLine;  // the header's line number; body line k is number headerLine + 1 + k
};
// Looks up object.method: the library beside the source decides when it can be opened,
// else the one beside the program; the first line whose part in front of its first "("
// is method is the header, and the body runs to the first line "." after it. True when a
// complete definition was found. Each library file is probed and read at most once.
bool LookUpDefinition(MacroLibraries* libraries, SourceFiles* files, std::string_view object,
                      std::string_view method, FoundDefinition* found);
// The paths of object's library, in the order they are sought: beside the source, in each
// library folder, beside the program.
std::vector<std::string> LibraryPlaces(const MacroLibraries* libraries, std::string_view object);
// The path of the library that decides for object (read, as a lookup reads it); empty when
// none of its paths can be opened.
std::string DecidingLibraryPath(MacroLibraries* libraries, SourceFiles* files, std::string_view object);
// The method a line is a header of: its part in front of its first "(", or the whole line.
Text HeaderMethod(const Text& line);
// The library of path as the run keeps it, made (not read) when the run has none yet.
MacroLibrary* LibraryAt(MacroLibraries* libraries, std::string_view path);

#endif  // EXPANDER_MACRO_LIBRARY_H_
