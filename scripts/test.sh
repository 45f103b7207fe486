#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the Windows build (cross-built
# with mingw-w64, its tests and a comparison with the Linux programs under wine), then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, then a round of
# every fuzz target (a fixed seed and count each, so that a commit's round can be repeated).
# Installs missing packages first (as root; otherwise it names them). Each skipped test says
# so on a line of its own, with its reason. Ends with one line "N passed, M failed" (and
# ", K skipped" when tests were skipped) over all stages (a build and a fuzzing round count
# one each, every CTest test one) and exits non-zero when anything failed.
# Usage: scripts/test.sh [--quick]   (--quick: without the Windows stage, the sanitizer
#                                     build and fuzzing)
#        scripts/test.sh --repeat N [--busy] [--user NAME] [--quick]
#   The whole command N times, each on a fresh clone of this checkout's last commit in a
#   new private folder whose path holds a blank and a non-ASCII letter, run as CI runs it
#   (CI=true, no standard input); prints each run's closing line, then "N passed, M failed"
#   over the runs. --busy keeps every core busy meanwhile; --user runs the clones as that
#   user (started as root; the packages must be installed already).
# QUENOR_JOBS sets the parallel jobs (default: the number of processors).
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
repeat=0
busy=0
user=
usage="usage: scripts/test.sh [--quick] [--repeat N [--busy] [--user NAME]]"
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --repeat) repeat=${2:-}; shift ;;
    --busy) busy=1 ;;
    --user) user=${2:-}; shift ;;
    *) echo "$usage" >&2; exit 64 ;;
  esac
  shift
done
case "$repeat" in ''|*[!0-9]*) echo "$usage" >&2; exit 64 ;; esac
if [ "$repeat" = 0 ] && { [ "$busy" = 1 ] || [ -n "$user" ]; }; then echo "$usage" >&2; exit 64; fi

# ---- Repeated runs on fresh clones ----
busy_pids=()
stop_busy() { local pid; for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done; }

# The whole command $repeat times on fresh clones (see Usage); one line per run, then the
# runs' "N passed, M failed". Returns non-zero when a run failed.
repeat_runs() {
  if [ -n "$user" ] && { [ "$(id -u)" != 0 ] || ! id "$user" >/dev/null 2>&1; }; then
    echo "--user needs root and a user that exists" >&2
    return 64
  fi
  local base home
  base=$(mktemp -d)  # 0700, as a home folder often is
  home=$base/home    # the user's own HOME (wine's prefix, DOSBox's settings)
  mkdir -p "$home"
  [ -z "$user" ] || chown "$user" "$base" "$home"
  if [ "$busy" = 1 ]; then  # one busy loop per core until the runs end
    trap stop_busy EXIT
    trap 'exit 130' INT TERM
    local core
    for ((core = 0; core < $(nproc); core++)); do
      (while :; do :; done) &
      busy_pids+=($!)
    done
  fi
  local options=() runs_passed=0 runs_failed=0 k clone log start status
  [ "$quick" = 0 ] || options=(--quick)
  echo "repeating the test command $repeat times in $base$([ "$busy" = 0 ] ||
    echo ", every core busy")$([ -z "$user" ] || echo ", as $user")"
  for ((k = 1; k <= repeat; k++)); do
    clone="$base/clone $k é"
    log=$base/run-$k.log
    git clone -q "$PWD" "$clone" || { echo "cannot clone into $clone" >&2; return 1; }
    start=$(date +%s)
    if [ -n "$user" ]; then
      chown -R "$user" "$clone"
      (cd "$clone" && runuser -u "$user" -- env HOME="$home" CI=true \
         PATH=/usr/local/bin:/usr/bin:/bin bash scripts/test.sh "${options[@]}" \
         </dev/null >"$log" 2>&1)
    elif [ "$quick" = 1 ]; then
      (cd "$clone" && CI=true bash scripts/test.sh --quick </dev/null >"$log" 2>&1)
    else
      (cd "$clone" && CI=true bash .ci/run </dev/null >"$log" 2>&1)
    fi
    status=$?
    echo "run $k: $(tail -n 1 "$log") (exit code $status, $(($(date +%s) - start)) s, log: $log)"
    grep -E '^(failed|skipped): ' "$log" | sed 's/^/  /'
    if [ "$status" = 0 ]; then
      runs_passed=$((runs_passed + 1))
      rm -rf "$clone"
    else
      runs_failed=$((runs_failed + 1))
      echo "  the clone is kept: $clone"
    fi
  done
  echo "$runs_passed passed, $runs_failed failed"
  [ "$runs_failed" = 0 ]
}

if [ "$repeat" -gt 0 ]; then
  repeat_runs
  exit
fi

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
command -v vim >/dev/null || need+=(vim)          # reads a --messages=gnu log as quickfix
command -v make >/dev/null || need+=(make)        # the depfile tests drive make ...
command -v ninja >/dev/null || need+=(ninja-build)  # ... and ninja
command -v strace >/dev/null || need+=(strace)    # injects failing system calls, counts listings
command -v man >/dev/null || need+=(man-db)       # the man pages are checked with man
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)  # the .deb's dependencies
command -v lintian >/dev/null || need+=(lintian)  # the .deb as Debian checks a package
command -v strace >/dev/null || need+=(strace)    # signals and failures at chosen calls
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
skipped=0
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

# Every skipped test of a build tree's last ctest run, on a line "NAME: WHY" each: those
# that ctest lists as skipped ($1: its output), then GoogleTest's skips inside a test that
# ctest counts as one (a whole test program). WHY is GoogleTest's skip message, or a
# script's last line. $2: the build directory.
skip_lines() {
  local log=$1 dir=$2
  sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log" | sort > "$dir/skipped.names"
  awk -v names="$dir/skipped.names" '
    BEGIN { while ((getline name < names) > 0) listed[name] = 1 }
    /^[0-9]+\/[0-9]+ Testing: / { test = substr($0, index($0, ": ") + 2); why = said = ""; next }
    after { why = $0; after = 0; next }
    /: Skipped$/ { after = 1; next }
    /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ {
      if (!(test in listed) && $4 != test) {
        print test ": " $4 ": " (why == "" ? "no reason given" : why)
        why = ""
      }
      next
    }
    /^<end of output>$/ {
      if (test in listed) print test ": " (why != "" ? why : said != "" ? said : "no reason given")
      delete listed[test]
      next
    }
    NF { said = $0 }
    END { for (test in listed) print test ": no reason given" }
  ' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null
}

# Runs a build tree's tests and counts each one; a summary that cannot be read is a failure.
# A skipped test counts as skipped, not passed; so does each skip inside a test program.
run_tests() {
  local name=$1 dir=$2
  shift 2
  local log=$dir/ctest.log
  (cd "$dir" && env "$@" ctest --output-on-failure -j"$jobs") 2>&1 | tee "$log"
  local summary total bad listed skips
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    failed=$((failed + 1))
    failures+=("$name tests (no summary)")
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$summary")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  listed=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
  skip_lines "$log" "$dir" | sed "s/^/skipped: $name: /" > "$dir/skipped.lines"
  cat "$dir/skipped.lines"
  skips=$(wc -l < "$dir/skipped.lines")
  passed=$((passed + total - bad - listed))
  failed=$((failed + bad))
  skipped=$((skipped + skips))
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
  # (A server starts only in a prefix directory that exists; wineboot fills it.)
  mkdir -p "${WINEPREFIX:-$HOME/.wine}"
  wineserver -p60
  WINEDEBUG=-all wine wineboot --init >/dev/null 2>&1
  run_tests windows build-windows WINEDEBUG=-all
  check "windows package" bash -c 'cd build-windows && cpack -B package >/dev/null &&
    unzip -l package/quenor-tools-*.zip > package/zip.list &&
    grep -c "bin/\(brismond\|ilbgen\|dbgdat\|brismond-lsp\)\.exe$" package/zip.list | grep -qx 4 &&
    grep -q "doc/quenor-tools/LICENSE$" package/zip.list'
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
      library-beside-program console-window arguments placement messages-gnu line-markers; do
    check "windows $case_name" bash tests/windows_compare.sh build/bin build-windows/bin \
      "$case_name" "$workloads"
  done
}

build_stage release release build
if [ "$quick" = 0 ]; then
  windows_stage
  build_stage sanitize sanitize build-sanitize ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1
  # libFuzzer targets, a fixed round each; a crash, hang, leak or sanitizer report fails.
  check fuzzing bash fuzz/run.sh --fixed
fi

[ ${#failures[@]} -eq 0 ] || echo "failed: ${failures[*]}"
echo "$passed passed, $failed failed$([ "$skipped" = 0 ] || echo ", $skipped skipped")"
[ "$failed" = 0 ]
