// Benchmark of macro expansion: call lines expanded from two libraries of 50 macros each;
// each library is read once per run, so the time grows linearly with the number of calls.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "expander/driver.h"
#include "expander/expander_state.h"
#include "expander/line_list.h"
#include "expander/macro_library.h"

namespace {

constexpr int kMacrosPerLibrary = 50;
const char* const kLibraries[] = {"Video", "Sound"};

// Two parameters with defaults, one local label, three body lines per macro.
std::string LibraryText(const std::string& object) {
  std::string text = "; " + object + ".mac: generated for the benchmark\r\n";
  for (int m = 0; m < kMacrosPerLibrary; ++m) {
    std::string name = "Op" + std::to_string(m);
    text += name + "(ax," + std::to_string(m) + ")\r\n";
    text += "@Lagain: mov " + object + "_" + name + ", @1\r\n";
    text += "        add @1, @2\r\n";
    text += "        jnz @Lagain\r\n";
    text += ".\r\n";
  }
  return text;
}

// A directory holding the two libraries; the source named on the command line lies there.
struct LibraryDirectory {
  LibraryDirectory() {
    char pattern[] = "/tmp/quenor-expansion-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    path = pattern;
    for (const char* object : kLibraries)
      std::ofstream(path + "/" + object + ".mac", std::ios::binary) << LibraryText(object);
  }
  ~LibraryDirectory() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// Call lines alternating between the libraries and running through their macros.
void MakeCalls(LineList* text, int calls) {
  for (int i = 0; i < calls; ++i) {
    std::string object = kLibraries[i % 2];
    std::string method = "Op" + std::to_string((i / 2) % kMacrosPerLibrary);
    Add(text, Text("        " + object + "." + method + "(bx, " + std::to_string(i) + ")"));
  }
}

// One run's expansion: the libraries are read anew, the calls expanded in one pass, and
// the second collection finds the text free of calls.
void BM_ExpandCalls(benchmark::State& bench) {
  static LibraryDirectory dir;
  int calls = static_cast<int>(bench.range(0));
  RunSettings settings;
  settings.source = dir.path + "/bench.src";
  settings.programPath = "/nonexistent/brismond";
  for (auto _ : bench) {
    bench.PauseTiming();
    ExpanderState run;
    Init(&run, settings);
    MakeCalls(&run.text, calls);
    bench.ResumeTiming();
    ExpandUntilStable(&run, nullptr);
    if (Count(&run.text) != 3 * calls || !run.unresolved.empty())
      bench.SkipWithError("the calls did not expand");
    bench.PauseTiming();
    Done(&run);
    bench.ResumeTiming();
  }
  bench.SetItemsProcessed(bench.iterations() * calls);
}
BENCHMARK(BM_ExpandCalls)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
