// The table of expansions and the walk from a line to its call sites.
#include "expander/origins.h"

#include "common/program_end.h"

namespace {

// Where the stop says the table is full: the place brismond names for lack of memory.
constexpr ErrorSite kNoMemorySite{0x0101, 87};

}  // namespace

void Init(Expansions* expansions) {
  expansions->list.clear();
  expansions->list.push_back(Expansion{LineOrigin{}});
}

uint32_t AddExpansion(Expansions* expansions, LineOrigin call) {
  if (expansions->list.size() > UINT32_MAX - 1) RunErrorStop(kOutOfMemory, kNoMemorySite);
  expansions->list.push_back(Expansion{call});
  return static_cast<uint32_t>(expansions->list.size() - 1);
}

std::vector<LineOrigin> CallChain(const Expansions& expansions, LineOrigin origin) {
  std::vector<LineOrigin> chain;
  // Each expansion is recorded after the line that called it was made, so the numbers fall
  // along the chain and the walk ends.
  for (uint32_t at = origin.expansion; at != 0 && at < expansions.list.size();) {
    LineOrigin call = expansions.list[at].call;
    chain.push_back(call);
    at = call.expansion < at ? call.expansion : 0;
  }
  return chain;
}
