// Benchmarks of DOS names matched by case: what the run's memory of directory listings
// costs (the listing held) and saves (a listing per name) as directories grow.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/common_state.h"
#include "common/dos_file.h"
#include "common/listing_cache.h"

namespace {

// A fresh directory of `entries` empty files "fN.mac", removed afterwards.
struct BenchDirectory {
  explicit BenchDirectory(int entries) {
    char pattern[] = "/tmp/quenor-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    path = pattern;
    for (int i = 0; i < entries; ++i) {
      std::FILE* f = std::fopen((path + "/f" + std::to_string(i) + ".mac").c_str(), "w");
      if (f) std::fclose(f);
    }
  }
  ~BenchDirectory() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
  std::string path;
};

// Names in the directory by another case ("F17.MAC"): none exists as written, so each is
// matched against the listing. remember: what the run learned is kept between names (as
// the programs do); otherwise it is forgotten before each (a listing per name).
void LookUpByCase(benchmark::State& state, bool remember) {
  int entries = static_cast<int>(state.range(0));
  BenchDirectory dir(entries);
  int next = 0;
  for (auto _ : state) {
    if (!remember) ForgetListings(&common.listings);
    std::string name = dir.path + "/F" + std::to_string(next) + ".MAC";
    benchmark::DoNotOptimize(DosPath(name));
    next = (next + 7919) % entries;
  }
  ForgetListings(&common.listings);
  state.SetItemsProcessed(state.iterations());
}

void BM_LookUpRemembered(benchmark::State& state) { LookUpByCase(state, true); }
void BM_LookUpListedEachTime(benchmark::State& state) { LookUpByCase(state, false); }
BENCHMARK(BM_LookUpRemembered)->Arg(500)->Arg(4500)->Arg(18000);
BENCHMARK(BM_LookUpListedEachTime)->Arg(500)->Arg(4500)->Arg(18000);

// The memory a remembered listing holds, per entry of the directory, and the time to
// learn it (the first name looked up there).
void BM_LearnListing(benchmark::State& state) {
  int entries = static_cast<int>(state.range(0));
  BenchDirectory dir(entries);
  size_t held = 0;
  for (auto _ : state) {
    ForgetListings(&common.listings);
    size_t before = mallinfo2().uordblks;
    benchmark::DoNotOptimize(DosPath(dir.path + "/F0.MAC"));
    held = mallinfo2().uordblks - before;
  }
  ForgetListings(&common.listings);
  state.counters["bytes_per_entry"] = static_cast<double>(held) / entries;
}
BENCHMARK(BM_LearnListing)->Arg(500)->Arg(4500)->Arg(18000);

}  // namespace

BENCHMARK_MAIN();
