// The fuzz targets' own view of the coverage counters that -fsanitize=fuzzer puts into the
// binary: whether a run reached code that no run before it had reached.
#ifndef FUZZ_COVERAGE_COUNTERS_H_
#define FUZZ_COVERAGE_COUNTERS_H_

// True when a counter is set now that was never set at an earlier call (the counters hold
// the run just ended until libFuzzer clears them for the next). False when the binary has
// no counters.
bool NewCoverage();

#endif  // FUZZ_COVERAGE_COUNTERS_H_
