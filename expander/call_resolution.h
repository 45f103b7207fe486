// Call resolution: a call name resolved once per run to its prepared definition (library
// found, defaults split, body cut into pieces), or remembered as having none.
#ifndef EXPANDER_CALL_RESOLUTION_H_
#define EXPANDER_CALL_RESOLUTION_H_

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text.h"
#include "expander/body_pieces.h"
#include "expander/byte_view.h"
#include "expander/macro_library.h"

// Bytes that may be read behind each text an expansion copies from (a prepared
// definition's body lines and defaults, the call's argument text, a label), so that a copy
// moves whole 16-byte words.
constexpr size_t kWordSlack = 16;

// A body line cut into pieces once, and where it stands in its library.
struct BodyLine {
  ByteView text;
  uint32_t firstPiece;
  uint32_t pieceCount;
  uint32_t line;    // its line number in the library file
  bool literalDot;  // a literal piece holds a "."
  bool cut;         // the line as read held more than 255 bytes
};

// A definition resolved and prepared for expansion: the header's defaults split, the body
// cut into pieces. The header points into the library's bytes; the header's argument list
// and the body lines are copied end to end into bytes, kWordSlack bytes behind them.
struct PreparedDefinition {
  ByteView header;
  uint16_t file;                   // the library's index in the run's table of files
  uint32_t headerLine;             // the header's line number there
  std::vector<char> bytes;
  ByteView headerArguments;        // the header's argument list
  std::vector<ByteView> defaults;  // the same, split
  std::vector<BodyLine> lines;
  std::vector<BodyPiece> pieces;
};

// The call names of a run resolved so far, by "object.method": the prepared definition, or
// none when the call has no definition.
struct ResolvedCalls {
  std::unordered_map<std::string, std::unique_ptr<PreparedDefinition>, ViewHash, ViewEqual>
      byName;
};

// The prepared definition of the call named name ("object.method", object holding no
// "."), or nullptr when there is none. The first resolution of a name looks it up in the
// libraries (LookUpDefinition); later ones answer from memory. Valid while calls and
// libraries live.
const PreparedDefinition* ResolveCall(ResolvedCalls* calls, MacroLibraries* libraries,
                                      SourceFiles* files, std::string_view name,
                                      std::string_view object, std::string_view method);

#endif  // EXPANDER_CALL_RESOLUTION_H_
