// The coverage counters read through the linker's bounds of their section. This file is
// compiled without coverage of its own: the instrumentation declares these bounds itself.
#include "fuzz/coverage_counters.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" __attribute__((weak)) uint8_t __start___sancov_cntrs[];
extern "C" __attribute__((weak)) uint8_t __stop___sancov_cntrs[];

namespace {
std::vector<uint8_t> seen;  // per counter: set by some run already
}  // namespace

bool NewCoverage() {
  const uint8_t* start = __start___sancov_cntrs;
  const uint8_t* stop = __stop___sancov_cntrs;
  if (!start || stop <= start) return false;
  size_t n = static_cast<size_t>(stop - start);
  if (seen.size() < n) seen.resize(n);
  bool fresh = false;
  for (size_t i = 0; i < n; ++i) {
    if (start[i] && !seen[i]) {
      seen[i] = 1;
      fresh = true;
    }
  }
  return fresh;
}
