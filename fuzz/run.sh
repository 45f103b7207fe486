#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ and fuzzes each over its corpus: the
# committed seeds (fuzz/corpus/<target>), the kept inputs of fixed faults
# (fuzz/regressions/<target>) and what earlier runs found (build-fuzz/corpus/<target>),
# with the target's dictionary (fuzz/<target>.dict) where it has one.
#
# Round: first every kept regression input is replayed, then each target fuzzes for a while
# (random seeds). Any crash, hang, leak, failed check or sanitizer report stops the script
# with a non-zero exit code and a line naming the file that holds the input and the command
# that replays it (the inputs go to build-fuzz/artifacts/).
#   fuzz/run.sh [seconds per target] [parallel workers per target]   (default 20, 1)
# The test command's round (--fixed): the same, but each target runs a fixed count of inputs
# from a fixed seed of its own, over the committed seeds and kept inputs only, with nothing
# scheduled by the clock nor mutated from compared values, so that a round on the same
# commit makes the same inputs for as long as the targets' runs do not depend on the machine
# (what it finds goes to build-fuzz/round/, emptied first). A slow machine stops a target
# after 300 seconds.
#   fuzz/run.sh --fixed
#
# Campaign: a count of inputs per target shared out among independent workers (a worker
# that finds a fault is started again for the rest of its share), then the corpus
# minimised, each finding minimised into fuzz/regressions/<target>/ and one summary line
# per target: inputs, inputs per second, coverage, findings. Log: build-fuzz/campaign/.
#   fuzz/run.sh --campaign [--inputs N] [--workers W] [--max-seconds S]
#   (default 10000000 inputs, the cores; with S, the campaign of each target stops after S
#   seconds however far it got, and its summary says how far)
#
# Speed: each target alone on one worker for 30 seconds over a fresh copy of its seeds,
# inputs up to 4096 bytes; prints its inputs per second.
#   fuzz/run.sh --speed
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(line_fuzz expansion_fuzz reader_fuzz lsp_fuzz)
campaign=0
speed=0
fixed=0
seconds=20
workers=1
inputs=10000000
max_seconds=0
workers_given=0
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --campaign) campaign=1 ;;
    --speed) speed=1 ;;
    --fixed) fixed=1 ;;
    --inputs) inputs="$2"; shift ;;
    --inputs=*) inputs="${1#*=}" ;;
    --max-seconds) max_seconds="$2"; shift ;;
    --max-seconds=*) max_seconds="${1#*=}" ;;
    --workers) workers="$2"; workers_given=1; shift ;;
    --workers=*) workers="${1#*=}"; workers_given=1 ;;
    --targets=*) IFS=, read -r -a targets <<<"${1#*=}" ;;
    -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
    *) positional+=("$1") ;;
  esac
  shift
done
if [ "$campaign" = 1 ]; then
  [ ${#positional[@]} -eq 0 ] || { echo "usage: fuzz/run.sh --campaign [--inputs N] [--workers W]" >&2; exit 64; }
  [ "$workers_given" = 1 ] || workers=$(nproc 2>/dev/null || echo 2)
else
  seconds="${positional[0]:-20}"
  workers="${positional[1]:-1}"
fi
jobs=${QUENOR_JOBS:-$(nproc 2>/dev/null || echo 2)}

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

# Options every run shares. A hang is caught by the targets' own step bounds; libFuzzer's
# clock is only the last resort, far beyond any run's length. Fast inputs are mutated more
# often than slow ones (a single pass may grow a text to 65535 lines).
common_options=(-max_len=4096 -timeout=600 -rss_limit_mb=2048 -entropic_scale_per_exec_time=1)
dict_option() { [ -f "fuzz/$1.dict" ] && echo "-dict=fuzz/$1.dict" || true; }

if [ "$speed" = 1 ]; then
  for target in "${targets[@]}"; do
    seeds=build-fuzz/speed/$target
    rm -rf "$seeds"
    mkdir -p "$seeds"
    cp "fuzz/corpus/$target"/* "$seeds"/
    "build-fuzz/bin/$target" -max_total_time=30 "${common_options[@]}" $(dict_option "$target") \
      -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/speed/$target-" "$seeds" \
      >"build-fuzz/speed/$target.log" 2>&1 || { tail -n 30 "build-fuzz/speed/$target.log" >&2; exit 1; }
    echo "$target: $(grep -a average_exec_per_sec "build-fuzz/speed/$target.log" | awk '{print $2}') inputs/s on one worker"
  done
  exit 0
fi

# The fixed round per target: its seed, and its count of inputs (about 20 seconds each on a
# quiet machine).
declare -A fixed_seed=([line_fuzz]=1 [expansion_fuzz]=2 [reader_fuzz]=3 [lsp_fuzz]=4)
declare -A fixed_runs=([line_fuzz]=200000 [expansion_fuzz]=20000 [reader_fuzz]=40000
                        [lsp_fuzz]=20000)

# After a failed run of target: the file that holds each input it wrote since marker, with
# the command that replays it; or that it wrote none.
report_inputs() {
  local target=$1 marker=$2 log=$3 found=0 input
  while IFS= read -r -d '' input; do
    found=1
    printf '%s: the input is in %q; replay it with: %q %q\n' "$target" "$input" \
      "$PWD/build-fuzz/bin/$target" "$input" >&2
  done < <(find build-fuzz/artifacts -maxdepth 1 -type f -name "$target-*" -newer "$marker" -print0)
  [ "$found" = 1 ] || echo "$target failed without writing its input (log: $log)" >&2
}

if [ "$campaign" = 0 ]; then
  mkdir -p build-fuzz/artifacts
  # Each kept regression input is a test of the fuzz build (fuzz.<target>.<name>).
  log=build-fuzz/artifacts/regressions.log
  pattern="^fuzz\\.($(IFS='|'; echo "${targets[*]}"))\\."
  if ! ctest --test-dir build-fuzz -R "$pattern" -j"$jobs" --output-on-failure >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    sed -nE 's/^ *[0-9]+ - fuzz\.([a-z_]+)\.(.*) \([A-Za-z ]+\)$/\1 \2/p' "$log" |
      while read -r target name; do
        printf 'kept input %q fails; replay it with: %q %q\n' "fuzz/regressions/$target/$name" \
          "$PWD/build-fuzz/bin/$target" "$PWD/fuzz/regressions/$target/$name" >&2
      done
    echo "a kept regression input fails (log: $log)" >&2
    exit 1
  fi
  grep -aE "tests passed|No tests were found" "$log" | sed 's/^/regression inputs: /' || true
  for target in "${targets[@]}"; do
    if [ "$fixed" = 1 ]; then
      corpus=build-fuzz/round/$target
      rm -rf "$corpus"
      # Nothing steered by the clock or by values a run compares (descriptors, process ids).
      run_options=(-runs="${fixed_runs[$target]:-20000}" -seed="${fixed_seed[$target]:-1}"
                   -max_total_time=300 -reload=0 -use_cmp=0 -max_len=4096 -timeout=600
                   -rss_limit_mb=2048)
      what="${fixed_runs[$target]:-20000} inputs from seed ${fixed_seed[$target]:-1}"
    else
      corpus=build-fuzz/corpus/$target
      run_options=(-max_total_time="$seconds" "${common_options[@]}")
      what="${seconds}s"
    fi
    mkdir -p "$corpus"
    corpora=("$corpus" "fuzz/corpus/$target")
    [ -d "fuzz/regressions/$target" ] && corpora+=("fuzz/regressions/$target")
    parallel=()
    [ "$workers" -gt 1 ] && [ "$fixed" = 0 ] && parallel=(-fork="$workers")
    log=build-fuzz/artifacts/$target.log
    marker=build-fuzz/artifacts/.$target.start
    touch "$marker"
    echo "fuzzing $target: $what"
    if ! "build-fuzz/bin/$target" "${run_options[@]}" $(dict_option "$target") \
         -print_final_stats=1 "${parallel[@]}" \
         -artifact_prefix="$PWD/build-fuzz/artifacts/$target-" "${corpora[@]}" >"$log" 2>&1; then
      tail -n 60 "$log" >&2
      report_inputs "$target" "$marker" "$log"
      echo "$target found a fault (log: $log)" >&2
      exit 1
    fi
    grep -E "^(stat::number_of_executed_units|Done)" "$log" | tail -n 1 || true
  done
  exit 0
fi

# ---- Campaign ----
# The binaries are copied first, so that a rebuild during the campaign changes nothing.
dir=build-fuzz/campaign
mkdir -p "$dir/bin"
for target in "${targets[@]}"; do cp "build-fuzz/bin/$target" "$dir/bin/$target"; done

# One worker: runs its share of inputs from a random seed (libFuzzer's own, shown in its log),
# started again after each finding. Prints the inputs it ran.
worker() {
  local target=$1 index=$2 share=$3 corpus=$4 artifacts=$5
  local left=$share ran=0 round=0 log got limit=()
  while [ "$left" -gt 0 ]; do
    if [ "$max_seconds" -gt 0 ]; then
      local remaining=$((target_deadline - $(date +%s)))
      [ "$remaining" -gt 0 ] || break
      limit=(-max_total_time="$remaining")
    fi
    log=$dir/logs/$target.$index.$round.log
    "$dir/bin/$target" -runs="$left" "${limit[@]}" "${common_options[@]}" $(dict_option "$target") \
      -reload=10 -print_final_stats=1 -artifact_prefix="$PWD/$artifacts/" \
      "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || true
    got=$(grep -aoE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
    got=${got:-0}
    [ "$got" -gt 0 ] || got=1  # a worker that ran nothing still uses up its turn
    ran=$((ran + got))
    left=$((left - got))
    round=$((round + 1))
  done
  echo "$ran"
}

summary=()
for target in "${targets[@]}"; do
  corpus=$dir/corpus/$target
  artifacts=$dir/findings/$target
  mkdir -p "$corpus" "$artifacts" "$dir/logs"
  [ -d build-fuzz/corpus/$target ] && cp -n build-fuzz/corpus/$target/* "$corpus"/ 2>/dev/null || true
  [ -d fuzz/regressions/$target ] && cp -n fuzz/regressions/$target/* "$corpus"/ 2>/dev/null || true
  share=$(( (inputs + workers - 1) / workers ))
  echo "campaign: $target, $inputs inputs on $workers workers"
  start=$(date +%s)
  target_deadline=$((start + max_seconds))
  pids=()
  for ((i = 0; i < workers; i++)); do
    worker "$target" "$i" "$share" "$corpus" "$artifacts" >"$dir/logs/$target.$i.ran" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  seconds=$(( $(date +%s) - start ))
  [ "$seconds" -gt 0 ] || seconds=1
  ran=0
  for ((i = 0; i < workers; i++)); do ran=$((ran + $(cat "$dir/logs/$target.$i.ran"))); done
  cov=$(grep -ahoE 'cov: [0-9]+' "$dir"/logs/$target.*.log | awk '{ if ($2 > m) m = $2 } END { print m + 0 }')

  # The corpus minimised: the smallest set of inputs with the same coverage.
  minimised=$dir/corpus-minimised/$target
  rm -rf "$minimised"
  mkdir -p "$minimised"
  "$dir/bin/$target" -merge=1 "${common_options[@]}" "$minimised" "$corpus" \
    >"$dir/logs/$target.merge.log" 2>&1 || true
  kept=$(find "$minimised" -type f | wc -l)
  if [ "$kept" -gt 0 ]; then
    mkdir -p build-fuzz/corpus
    rm -rf "build-fuzz/corpus/$target"
    cp -r "$minimised" "build-fuzz/corpus/$target"
  fi

  # Each finding minimised into the regressions, named after its kind and its bytes.
  findings=0
  slow=0
  mkdir -p "fuzz/regressions/$target"
  for artifact in "$artifacts"/*; do
    [ -f "$artifact" ] || continue
    # A slow input (over ten seconds) is no fault; it is kept for a look, not replayed.
    case "$(basename "$artifact")" in slow-unit-*) slow=$((slow + 1)); continue ;; esac
    findings=$((findings + 1))
    name=$(basename "$artifact")
    kind=${name%%-*}
    small=$dir/findings/$target.$name.min
    "$dir/bin/$target" -minimize_crash=1 -runs=20000 "${common_options[@]}" \
      -exact_artifact_path="$small" "$artifact" >"$dir/logs/$target.$name.minimize.log" 2>&1 || true
    [ -s "$small" ] || cp "$artifact" "$small"
    cp "$small" "fuzz/regressions/$target/$kind-$(sha1sum "$small" | cut -c1-12)"
  done
  line="$target: $ran inputs in ${seconds}s ($((ran / seconds))/s on $workers workers), coverage $cov edges, corpus $kept inputs after minimisation, $findings findings, $slow inputs over 10 s (kept in $artifacts)"
  echo "$line" | tee -a "$dir/summary.txt"
  summary+=("$line")
done
printf '%s\n' "${summary[@]}"
