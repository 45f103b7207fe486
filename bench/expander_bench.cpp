// Benchmarks of the expander's passes: the cost per line must stay flat as texts grow
// to the largest a line list holds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "expander/driver.h"
#include "expander/expander_state.h"
#include "expander/line_list.h"
#include "expander/repeated_calls.h"

namespace {

// Runs the benchmark in a fresh empty directory, so no library or temp.txt is found.
struct BenchDirectory {
  BenchDirectory() {
    char pattern[] = "/tmp/quenor-bench-XXXXXX";
    if (mkdtemp(pattern) && chdir(pattern) == 0) path = pattern;
  }
  ~BenchDirectory() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
  std::string path;
};

// A text of plain instructions, labels, comments and one unresolvable call per 16 lines:
// the passes run twice over it and then give up on the calls.
void MakeText(LineList* text, int lines) {
  Done(text);
  for (int i = 0; i < lines; ++i) {
    switch (i % 16) {
      case 0: Add(text, Text("        Missing.Call" + std::to_string(i % 64) + "(ax, bx)")); break;
      case 5: Add(text, Text("label" + std::to_string(i) + ":")); break;
      case 9: Add(text, Text("; a comment line. With dots. And words")); break;
      default: Add(text, Text("        mov ax, word ptr [bx+si+" + std::to_string(i) + "]"));
    }
  }
}

void BM_ExpandUntilStable(benchmark::State& bench) {
  static BenchDirectory dir;
  int lines = static_cast<int>(bench.range(0));
  RunSettings settings;
  settings.source = "bench.src";
  settings.programPath = "/nonexistent/brismond";
  for (auto _ : bench) {
    bench.PauseTiming();
    ExpanderState run;
    Init(&run, settings);
    MakeText(&run.text, lines);
    bench.ResumeTiming();
    ExpandUntilStable(&run, nullptr);
    benchmark::DoNotOptimize(run.unresolved.size());
    bench.PauseTiming();
    Done(&run);
    bench.ResumeTiming();
  }
  bench.SetItemsProcessed(bench.iterations() * lines);
}
BENCHMARK(BM_ExpandUntilStable)->Arg(16384)->Arg(32768)->Arg(65535)->Unit(benchmark::kMillisecond);

// The repeated-call listing over range(0) call lines in which each name appears range(1)
// times, interleaved, so that the listing examines nearly the whole list; temp.txt is
// written once per run, so the cost per name stays flat.
void BM_ListRepeatedCalls(benchmark::State& bench) {
  static BenchDirectory dir;
  int lines = static_cast<int>(bench.range(0));
  int names = lines / static_cast<int>(bench.range(1));
  LineStorage storage;
  Init(&storage);
  LineList source, listing;
  Init(&source, &storage);
  Init(&listing, &storage);
  for (int i = 0; i < lines; ++i)
    Add(&source, Text("        Lib" + std::to_string(i % names) + ".Method(arg)"));
  for (auto _ : bench) {
    Done(&listing);
    CollectCalls(&source, &listing);
    ThinOutRepeatedCalls(&listing, &listing, "temp.txt");
    benchmark::DoNotOptimize(Count(&listing));
  }
  bench.SetItemsProcessed(bench.iterations() * lines);
  Done(&storage);
}
BENCHMARK(BM_ListRepeatedCalls)->Args({20000, 4})->Args({20000, 1})->Args({65535, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
