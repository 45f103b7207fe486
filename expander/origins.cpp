// The table of expansions and the walk from a line to its call sites.
#include "expander/origins.h"

#include "common/program_end.h"

namespace {

// Where the stop says the table is full: the place brismond names for lack of memory.
constexpr ErrorSite kNoMemorySite{0x0101, 87};

}  // namespace

void Init(Expansions* expansions) {
  expansions->chunks.clear();
  expansions->count = 1;  // number 0: none
}

void Done(Expansions* expansions) {
  std::vector<std::unique_ptr<Expansion[]>>().swap(expansions->chunks);
  expansions->count = 1;
}

uint32_t AddExpansion(Expansions* expansions, LineOrigin call) {
  uint32_t number = expansions->count;
  if (number == UINT32_MAX) RunErrorStop(kOutOfMemory, kNoMemorySite);
  size_t chunk = number >> Expansions::kChunkShift;
  if (chunk == expansions->chunks.size())
    expansions->chunks.emplace_back(new Expansion[size_t{1} << Expansions::kChunkShift]);
  expansions->chunks[chunk][number & ((1u << Expansions::kChunkShift) - 1)] = Expansion{call};
  ++expansions->count;
  return number;
}

std::vector<LineOrigin> CallChain(const Expansions& expansions, LineOrigin origin) {
  std::vector<LineOrigin> chain;
  // Each expansion is recorded after the line that called it was made, so the numbers fall
  // along the chain and the walk ends.
  for (uint32_t at = origin.expansion; at != 0 && at < expansions.count;) {
    LineOrigin call = ExpansionAt(expansions, at).call;
    chain.push_back(call);
    at = call.expansion < at ? call.expansion : 0;
  }
  return chain;
}
