// Every piece of the expander's process-wide state, and the types it is made of: the run's
// record (ExpanderState), the line storage, the macro libraries and prepared definitions.
#ifndef EXPANDER_EXPANDER_STATE_H_
#define EXPANDER_EXPANDER_STATE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text.h"

// ---- Lines ----

// One stored line: a 19-byte header, its bytes right behind it (node + 1), nothing more.
struct __attribute__((packed)) LineNode {
  LineNode* next;
  LineNode* previous;
  uint8_t length;
  // The line as read held more than 255 bytes and was cut: a name it gives is one that
  // no file has.
  bool cut;
  // What is known of the line from its bytes alone: kUnclassified; kNoCall (it holds no
  // ".", so no call: a body line whose text and values hold none); kPlainLine (a pass
  // found no include, no declaration, no call in it). A collection skips the last two; a
  // pass copies a plain line without looking at it again. A new line or a changed one
  // starts unclassified. (Measured in bench/measurements.md.)
  uint8_t kind;
};
constexpr uint8_t kUnclassified = 0;
constexpr uint8_t kNoCall = 1;
constexpr uint8_t kPlainLine = 2;

// At most 65535 lines: the count and the indexes are 16-bit.
struct LineList {
  static constexpr uint32_t kMaxLines = 65535;

  LineNode* head;
  LineNode* tail;
  uint16_t lineCount;
  Text name;  // free attribute of the owner; no operation reads or changes it

  // Where the last indexed walk ended, so that a walk in index order is constant per step.
  LineNode* cursor;
  uint16_t cursorIndex;
};

// Where line nodes come from (line_storage.cpp): large blocks carved in 4-byte granules,
// and per size a list of freed nodes waiting for the next line of that size.
struct LineStorage {
  static constexpr size_t kGranule = 4;
  static constexpr size_t kSizeClasses = (sizeof(LineNode) + Text::kMax) / kGranule + 2;
  void* freeNodes[kSizeClasses];
  char* blockNext;
  size_t blockLeft;
  // Every block taken from the system (up to kMaxBlocks), so that a reset can hand them
  // out again; the first blocksInUse of them are being carved or used up.
  static constexpr size_t kMaxBlocks = 512;
  char* blocks[kMaxBlocks];
  size_t blockCount;
  size_t blocksInUse;
};

// ---- Macro libraries (macro_library.cpp) ----

// A library file's lines as read, each stored as its length byte and its bytes, in chunks
// that never move; a line is named by its offset. Header names are found through an
// open-addressed table of offsets (first line of each name part), end lines through
// their sorted offsets, so the whole costs little more than the file itself.
struct MacroLibrary {
  bool probed = false;  // a lookup has asked whether the file can be opened (once per run)
  bool exists = false;
  bool loaded = false;
  // A line's place is 32 bits, the chunk number above the place in the chunk: at most
  // 4096 chunks of 1 MiB. A library that needs more is the out-of-memory stop.
  static constexpr uint32_t kMaxChunks = 4096;
  uint32_t chunkLimit = kMaxChunks;  // lower only where a test needs a small library to fill it
  std::vector<std::unique_ptr<char[]>> chunks;
  std::vector<uint32_t> chunkUsed;   // bytes used in each chunk
  std::vector<uint32_t> headerSlots;  // offset + 1 of a name part's first line; 0 empty
  uint32_t headerCount = 0;
  std::vector<uint32_t> endLines;  // offsets of the lines that are exactly "."
  uint32_t lastLine = 0;           // offset of the last line (when there is one)
  uint32_t lineCount = 0;
  uint32_t linesAfterLastEnd = 0;  // lines behind the last end line (all when there is none)
};

// A stretch of bytes that lives as long as the run (in a library or a line).
struct ByteView {
  const char* bytes;
  uint8_t length;
  std::string_view view() const { return std::string_view(bytes, length); }
};

// A body line cut into pieces once: literal text and references ("@name", separator "!"
// included). A reference to a parameter number 1..256 carries its slot (number - 1).
struct BodyPiece {
  static constexpr uint16_t kLiteral = 0xFFFF;
  static constexpr uint16_t kNoSlot = 0xFFFE;
  uint16_t slot;   // kLiteral, kNoSlot (a name that is no parameter number), or the slot
  uint8_t start;   // literal: its first byte; reference: its "@"
  uint8_t length;  // literal: its bytes; reference: its name's bytes
  uint8_t end;     // one past the piece (past a dropped "!")
};

struct BodyLine {
  ByteView text;
  uint32_t firstPiece;
  uint32_t pieceCount;
  bool literalDot;  // a literal piece holds a "."
};

// A definition resolved and prepared for expansion: the header's defaults split, the body
// cut into pieces. The lines point into the library's bytes.
struct PreparedDefinition {
  ByteView header;
  std::string headerArguments;     // the header's argument list
  std::vector<ByteView> defaults;  // the same, split
  std::vector<BodyLine> lines;
  std::vector<BodyPiece> pieces;
};

// A hash for names (a call's "object.method", a library's path) over every byte, eight at
// a time, so names that differ only in their middle do not share a bucket. It lets a map
// keyed by std::string be searched with a string_view.
struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    uint64_t hash = 0x9E3779B97F4A7C15u ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
      hash ^= hash >> 32;
    }
    for (; i < s.size(); ++i) hash = (hash ^ static_cast<unsigned char>(s[i])) * 0x100000001B3u;
    return static_cast<size_t>(hash ^ (hash >> 29));
  }
};

struct MacroLibraries {
  std::unordered_map<std::string, MacroLibrary, ViewHash, std::equal_to<>> byPath;
  // By "object.method": the prepared definition, or none when the call has no definition.
  std::unordered_map<std::string, std::unique_ptr<PreparedDefinition>, ViewHash,
                     std::equal_to<>>
      byCall;
};

// ---- One expansion (body_expansion.cpp) ----

// A key/value pair of the binding list in use; first pair with a key wins. A local label's
// value is held in the pair itself (value nullptr).
struct Binding {
  const char* key;
  const char* value;
  uint8_t keyLength;
  uint8_t valueLength;
  bool valueHasAt;   // the value holds an "@", so the text it brings in is scanned again
  bool valueHasDot;  // the value holds a "."
  char label[14];    // "AGL" and the label's number
};

// Bytes that live until the next expansion begins (local-label names met in the text
// being substituted), in chunks that never move.
struct ScratchBytes {
  static constexpr size_t kChunkSize = 1u << 16;
  std::vector<std::unique_ptr<char[]>> chunks;
  size_t chunk = 0;  // chunk in use
  size_t used = 0;   // bytes used in it
};

struct Expansion {
  std::vector<Binding> bindings;
  size_t parameterCount = 0;  // bindings bound from the call; local labels follow them
  ScratchBytes scratch;
};

// ---- Calls recognised by a collection, handed to the pass that follows ----

struct RecognisedCall {
  static constexpr uint32_t kInLine = 0x80000000u;
  uint32_t line;       // index of the line in the collected text
  uint32_t at;         // where the call text stands: kInLine | place in the line's bytes, or
                       // place in RecognisedCalls::bytes (a working copy that was built)
  uint8_t length;      // of the call text
  uint8_t nameLength;  // of the call name, the call text's first bytes
};

struct RecognisedCalls {
  std::vector<RecognisedCall> calls;
  std::string bytes;
  uint32_t lineCount = 0;  // lines of the collected text; lines behind them were not seen
};

// ---- The run's record ----

struct ExpanderState {
  LineList sourceLines;      // the text being expanded
  LineList passOutput;       // output of the current pass; empty between passes
  LineList previousCalls;    // call names before the previous pass; at the end, those left
  LineList repeatedCalls;    // the repeated-call listing (its only trace is temp.txt)
  uint16_t currentLineIndex;  // index in sourceLines of the line being handled
  uint16_t colonPos;         // 1-based position of a declaration's ":"
  Text declPrefix;           // text in front of a declaration's value
  Text objectName;           // object part of the call being expanded
  Text methodName;           // method part of that call
  Text argumentText;         // its argument text
  LineList boundParams;      // key/value pairs of BindParameters
  LineList macroBody;        // the definition FindMacro found; name = header line
  Text refPrefix;            // text in front of the reference FindReference found
  Text refName;              // its name
  Text refSuffix;            // text behind it
  bool reportMissing;        // whether an unbound reference is reported
  int32_t labelCounter;      // number of the next local label, never reset
  Text callName;             // Object.Method of the last call recognised
  Text callText;             // whole text of the last call recognised
};

extern ExpanderState state;
extern LineStorage lineStorage;
extern MacroLibraries macroLibraries;
extern Expansion expansion;
extern RecognisedCalls recognisedCalls;

// Sets every field of state to its start value (lists empty, reportMissing true) and
// forgets the bindings of the last expansion. Line storage and libraries are kept.
// REQUIRES: no list of state holds nodes (start of the run, or after Done).
void ResetExpanderState();

// Sets every record here back to its start, whatever the last run left: every line node
// forgotten at once (the blocks kept for the next run), libraries and prepared definitions
// forgotten, bindings, scratch bytes and recognised calls freed. For a run ended
// in-process (see SetEndHandler), whose lists may live in frames that were left.
// REQUIRES: no node or view of the finished run is used again.
void ReleaseExpanderState();

#endif  // EXPANDER_EXPANDER_STATE_H_
