// Where every line of a run came from: a line of a file read (its number from 1), and for
// a line a body expansion made, the expansion it belongs to, whose call line has an origin
// of its own, so the call sites of any line can be walked back to a file.
#ifndef EXPANDER_ORIGINS_H_
#define EXPANDER_ORIGINS_H_

#include <cstdint>
#include <memory>
#include <vector>

// The origin a line carries. file: an index in the run's table of files read (kNoFile for
// a line no file gave); line: its number there, from 1; expansion: 0 for a line of a file
// as read, else the number of the expansion that made it (an index in Expansions::list).
struct __attribute__((packed)) LineOrigin {
  static constexpr uint16_t kNoFile = 0xFFFF;
  uint32_t line = 0;
  uint32_t expansion = 0;
  uint16_t file = kNoFile;
};

// One call expanded: the origin of its call line, whose expansion is the parent one. (The
// call line's text names what was expanded.)
struct Expansion {
  LineOrigin call;
};

// Every expansion of a run, numbered from 1 in the order made; number 0 stands for none.
// Held in chunks that never move, so a long run's table grows without a copy of it all.
struct Expansions {
  static constexpr uint32_t kChunkShift = 12;  // 4096 expansions a chunk
  std::vector<std::unique_ptr<Expansion[]>> chunks;
  uint32_t count;  // expansions numbered so far, number 0 included
};

void Init(Expansions* expansions);
// Frees the table.
void Done(Expansions* expansions);
// The expansion numbered number. REQUIRES: 0 < number < expansions.count.
inline const Expansion& ExpansionAt(const Expansions& expansions, uint32_t number) {
  return expansions.chunks[number >> Expansions::kChunkShift]
                          [number & ((1u << Expansions::kChunkShift) - 1)];
}
// Records an expansion of the call line at call; returns its number (below 2^32; beyond
// that the out-of-memory stop).
uint32_t AddExpansion(Expansions* expansions, LineOrigin call);
// The call sites of a line of origin, innermost first: the call line of the line's own
// expansion, then the call line of that line's expansion, ... Empty for a line of a file.
std::vector<LineOrigin> CallChain(const Expansions& expansions, LineOrigin origin);

#endif  // EXPANDER_ORIGINS_H_
