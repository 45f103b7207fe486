#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the Windows build (cross-built
# with mingw-w64, its tests and a comparison with the Linux programs under wine), then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, then a short run
# of every fuzz target.
# Installs missing packages first (as root; otherwise it names them). Ends with one line
# "N passed, M failed" over all stages (a build and a fuzzing run count one each, every
# CTest test one) and exits non-zero when anything failed.
# Usage: scripts/test.sh [--quick]   (--quick: without the Windows stage, the sanitizer
#                                     build and fuzzing)
# QUENOR_JOBS sets the parallel jobs (default: the number of processors).
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
for argument in "$@"; do
  case "$argument" in
    --quick) quick=1 ;;
    *) echo "usage: scripts/test.sh [--quick]" >&2; exit 64 ;;
  esac
done
jobs=${QUENOR_JOBS:-$(nproc 2>/dev/null || echo 2)}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
command -v nasm >/dev/null || need+=(nasm)      # the example's DOS program: nasm builds it,
command -v dosbox >/dev/null || need+=(dosbox)  # DOSBox runs it (and make, below, drives both)
command -v clang++-14 >/dev/null || need+=(clang-14)
[ -f "$(clang++-14 -print-file-name="libclang_rt.fuzzer-$(uname -m).a" 2>/dev/null)" ] ||
  need+=(libclang-rt-14-dev)
command -v make >/dev/null || need+=(make)        # the depfile tests drive make ...
command -v ninja >/dev/null || need+=(ninja-build)  # ... and ninja
command -v man >/dev/null || need+=(man-db)       # the man pages are checked with man
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)  # the .deb's dependencies
command -v lintian >/dev/null || need+=(lintian)  # the .deb as Debian checks a package
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)  # the language server's JSON
# Installed when root; without them the tests that use them are skipped.
want=()
command -v nvim >/dev/null || want+=(neovim)  # the language server in a real editor
if [ "$quick" = 0 ]; then  # the Windows stage: the cross compiler, GoogleTest's sources, wine
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix mingw-w64)
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  command -v wine >/dev/null || need+=(wine)
  [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || need+=(wine64)
  command -v python3 >/dev/null || need+=(python3)  # writes the workloads
  command -v unzip >/dev/null || need+=(unzip)      # looks into the .zip
fi
[ "$(id -u)" = 0 ] && need+=("${want[@]}")
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" ||
      { echo "cannot install: ${need[*]}" >&2; exit 1; }
  else
    echo "missing packages: ${need[*]} (install them, e.g. sudo apt-get install ${need[*]})" >&2
    exit 1
  fi
fi

passed=0
failed=0
failures=()

# One check that passes or fails as a whole: stage name, then the command.
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
  fi
}

# Runs a build tree's tests and counts each one; a summary that cannot be read is a failure.
run_tests() {
  local name=$1 dir=$2
  shift 2
  local log=$dir/ctest.log
  (cd "$dir" && env "$@" ctest --output-on-failure -j"$jobs") 2>&1 | tee "$log"
  local summary total bad
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    failed=$((failed + 1))
    failures+=("$name tests (no summary)")
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$summary")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  [ "$bad" = 0 ] || failures+=("$name tests ($bad)")
}

# A build stage: configure and build, then its tests when the build succeeded.
build_stage() {
  local name=$1 preset=$2 dir=$3
  shift 3
  if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$jobs"; then
    passed=$((passed + 1))
    run_tests "$name" "$dir" "$@"
  else
    failed=$((failed + 1))
    failures+=("$name build")
  fi
}

# The Windows programs and unit tests under wine, then the .exe files run on the example,
# the generated workloads and the error cases, compared with the Linux build's runs.
windows_stage() {
  if ! { cmake --preset windows >/dev/null && cmake --build --preset windows -j"$jobs"; }; then
    failed=$((failed + 1))
    failures+=("windows build")
    return
  fi
  passed=$((passed + 1))
  # One wine server for the whole stage, and the wine prefix made before any test runs, so
  # that neither start counts against a test; the server ends a minute after the last run.
  wineserver -p60
  WINEDEBUG=-all wine wineboot --init >/dev/null 2>&1
  run_tests windows build-windows WINEDEBUG=-all
  check "windows package" bash -c 'cd build-windows && cpack -B package >/dev/null &&
    unzip -l package/quenor-tools-*.zip |
    grep -c "bin/\(brismond\|ilbgen\|dbgdat\|brismond-lsp\)\.exe$" | grep -qx 4'
  # Ctrl-C needs a console: the break test of the unit tests once more, on a terminal.
  check "windows break" bash -c 'cd build-windows && rm -f break.xml &&
    WINEDEBUG=-all script -qc "wine bin/common_tests.exe --gtest_filter=*Break* \
      --gtest_output=xml:break.xml" /dev/null < /dev/null > /dev/null &&
    grep -q "result=\"completed\"" break.xml && grep -q "failures=\"0\"" break.xml'
  # The language server: the same session under wine as on Linux.
  check "windows lsp" python3 tests/lsp_windows_compare.py build/bin build-windows/bin .
  local workloads=build-windows/workloads
  rm -rf "$workloads"
  check "windows workloads" python3 bench/peers/generate.py "$workloads"
  local case_name
  for case_name in example example-depfiles calls nested plain missing-source \
      missing-directory unresolved-calls sprite-16384 sprite-256 standard-input \
      library-beside-program console-window arguments; do
    check "windows $case_name" bash tests/windows_compare.sh build/bin build-windows/bin \
      "$case_name" "$workloads"
  done
}

build_stage release release build
if [ "$quick" = 0 ]; then
  windows_stage
  build_stage sanitize sanitize build-sanitize ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1
  # libFuzzer targets, about 20 seconds each; a crash, hang, leak or sanitizer report fails.
  check fuzzing bash fuzz/run.sh 20
fi

[ ${#failures[@]} -eq 0 ] || echo "failed: ${failures[*]}"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
