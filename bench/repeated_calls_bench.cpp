// Benchmark of the repeated-call listing over large sources: the cost per call name
// should stay flat as the source grows, since temp.txt is written once per run.
//
// Register with, for instance:
//   void BM_ListRepeatedCalls(benchmark::State&);
//   BENCHMARK(BM_ListRepeatedCalls)->Args({20000, 4})->Args({20000, 1})->Args({40000, 4});
// The first argument is the number of call lines, the second how often each name appears.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "expander/expander_state.h"
#include "expander/line_list.h"
#include "expander/repeated_calls.h"

namespace {

// Runs in a directory of its own, since the listing writes temp.txt in the current one.
class ScratchDirectory {
 public:
  ScratchDirectory() : old_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/quenor-bench-XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    if (!dir_.empty()) std::filesystem::current_path(dir_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  bool ok() const { return !dir_.empty(); }

 private:
  std::filesystem::path old_;
  std::string dir_;
};

}  // namespace

// Call lines 'Lib<k>.Method(arg)' in an interleaved order, each name appearing
// bench.range(1) times, so that the listing examines nearly the whole list.
void BM_ListRepeatedCalls(benchmark::State& bench) {
  ScratchDirectory scratch;
  if (!scratch.ok()) {
    bench.SkipWithError("no scratch directory");
    return;
  }
  const int64_t lines = bench.range(0);
  const int64_t copies = bench.range(1) > 0 ? bench.range(1) : 1;
  const int64_t names = lines / copies > 0 ? lines / copies : 1;
  ResetExpanderState();
  LineList source;
  LineList result;
  Init(&source);
  Init(&result);
  for (int64_t i = 0; i < lines; ++i)
    Add(&source, Text("        Lib" + std::to_string(i % names) + ".Method(arg)"));
  for (auto _ : bench) {
    Clear(&result);
    ListRepeatedCalls(&source, &result);
    benchmark::DoNotOptimize(Count(&result));
  }
  bench.SetItemsProcessed(bench.iterations() * lines);
  Done(&source);
  Done(&result);
}
