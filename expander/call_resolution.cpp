// Call resolution: each call name ("object.method") is looked up and prepared once per run.
//
// Why: the rules make a definition the same for every call of a name within a run (each
// library is read once), so the lookup, the split of the header's defaults and the cut of
// the body into pieces are done at the first call and every later call only binds and
// copies: 2 587 instructions per call instead of 6 985 on the peer benchmark's calls
// workload (callgrind; bench/measurements.md).
#include "expander/call_resolution.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "expander/body_pieces.h"
#include "expander/call_binding.h"
#include "expander/macro_library.h"

namespace {

bool IsCut(const FoundDefinition& found, size_t k) {
  return std::binary_search(found.cutBody.begin(), found.cutBody.end(), static_cast<uint32_t>(k));
}

std::unique_ptr<PreparedDefinition> Prepare(const FoundDefinition& found) {
  auto prepared = std::make_unique<PreparedDefinition>();
  prepared->header = found.header;
  prepared->file = found.file;
  prepared->headerLine = found.headerLine;
  CallParts header;
  CutCall(found.header.bytes, found.header.length, &header);
  size_t size = header.arguments.length + kWordSlack;
  for (ByteView line : found.body) size += line.length;
  prepared->bytes.assign(size, 0);
  char* at = prepared->bytes.data();
  std::memcpy(at, header.arguments.bytes, header.arguments.length);
  prepared->headerArguments = ByteView{at, header.arguments.length};
  at += header.arguments.length;
  SplitArgumentViews(prepared->headerArguments.view(), &prepared->defaults);
  prepared->lines.reserve(found.body.size());
  for (size_t k = 0; k < found.body.size(); ++k) {
    ByteView line{at, found.body[k].length};
    std::memcpy(at, found.body[k].bytes, line.length);
    at += line.length;
    uint32_t first = static_cast<uint32_t>(prepared->pieces.size());
    CutBodyLine(line.bytes, line.length, &prepared->pieces);
    bool literal_dot = false;
    for (size_t k = first; k < prepared->pieces.size(); ++k) {
      const BodyPiece& piece = prepared->pieces[k];
      if (std::memchr(line.bytes + piece.start, '.', piece.literal)) literal_dot = true;
    }
    prepared->lines.push_back(BodyLine{line, first,
                                       static_cast<uint32_t>(prepared->pieces.size()) - first,
                                       found.headerLine + 1 + static_cast<uint32_t>(k),
                                       literal_dot, IsCut(found, k)});
  }
  return prepared;
}

}  // namespace

const PreparedDefinition* ResolveCall(ResolvedCalls* calls, MacroLibraries* libraries,
                                      SourceFiles* files, std::string_view name,
                                      std::string_view object, std::string_view method) {
  auto it = calls->byName.find(name);
  if (it != calls->byName.end()) return it->second.get();
  FoundDefinition found;
  std::unique_ptr<PreparedDefinition> prepared;
  if (LookUpDefinition(libraries, files, object, method, &found)) prepared = Prepare(found);
  return calls->byName.emplace(std::string(name), std::move(prepared)).first->second.get();
}
