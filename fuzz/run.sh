#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ and runs each for a while over its corpus:
# the committed seeds (fuzz/corpus/<target>), the kept reproducers of fixed faults
# (fuzz/regressions/<target>) and what earlier runs found (build-fuzz/corpus/<target>).
# Any crash, hang, leak or sanitizer report stops the script with a non-zero exit code;
# the input that caused it is left in build-fuzz/artifacts/.
# Usage: fuzz/run.sh [seconds per target] [parallel workers per target]   (default 20, 1)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
workers="${2:-1}"
jobs=${QUENOR_JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=(line_fuzz expansion_fuzz reader_fuzz)

cxx=$(command -v clang++-14 || command -v clang++ || true)
[ -n "$cxx" ] || { echo "fuzzing needs clang++ (clang-14)" >&2; exit 1; }
# A build dir configured with another compiler is configured afresh (CMake would drop
# the options below on its own re-run).
if [ -f build-fuzz/CMakeCache.txt ] &&
   ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" build-fuzz/CMakeCache.txt; then
  rm -rf build-fuzz/CMakeCache.txt build-fuzz/CMakeFiles
fi
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUENOR_FUZZ=ON -DQUENOR_SANITIZE=ON -DQUENOR_TESTS=OFF -DQUENOR_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target "${targets[@]}"

mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  inputs=("$corpus" "fuzz/corpus/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  parallel=()
  [ "$workers" -gt 1 ] && parallel=(-fork="$workers")
  log=build-fuzz/artifacts/$target.log
  echo "fuzzing $target for ${seconds}s"
  if ! "build-fuzz/bin/$target" -max_total_time="$seconds" -max_len=4096 -timeout=60 \
       -rss_limit_mb=2048 -print_final_stats=1 "${parallel[@]}" \
       -artifact_prefix="$PWD/build-fuzz/artifacts/$target-" "${inputs[@]}" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "$target found a fault; the input is in build-fuzz/artifacts/ (log: $log)" >&2
    exit 1
  fi
  grep -E "^(stat::number_of_executed_units|Done)" "$log" | tail -n 1 || true
done
