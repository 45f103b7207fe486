#!/usr/bin/env bash
# dbgdat against cp on a 50 MB text: dbgdat should cost no more than 3x copying the file.
# Usage: bench/dbgdat_vs_cp.sh [path/to/dbgdat] [runs]   (default build/bin/dbgdat, 5 runs)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
dbgdat="$(realpath "${1:-$here/build/bin/dbgdat}")"
runs="${2:-5}"
[ -x "$dbgdat" ] || { echo "no dbgdat at $dbgdat (build first)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# A block of source-like lines of 0 to 119 bytes with CR LF, repeated up to 50 MB.
awk 'BEGIN { for (i = 0; i < 4000; i++) {
  line = sprintf("%-8s mov ax, [bx+%d] ; step %d", "L" i ":", i % 97, i)
  printf "%s\r\n", substr(line line line, 1, (i * 7) % 120) } }' > block.txt
size=$((50 * 1024 * 1024))
while [ "$(stat -c %s block.txt)" -lt "$size" ]; do cat block.txt block.txt > b2 && mv b2 block.txt; done
head -c "$size" block.txt > input.txt
rm block.txt
cat input.txt > /dev/null  # into the page cache for both

now() { date +%s%N; }
# Median of the run times of a command, in nanoseconds.
median() {
  local times=() t0
  for ((r = 0; r < runs; r++)); do
    rm -f copy.txt debug.dat
    t0=$(now)
    "$@"
    times+=($(( $(now) - t0 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

cp_ns=$(median cp input.txt copy.txt)
dbg_ns=$(median "$dbgdat" input.txt)
[ -s debug.dat ] || { echo "dbgdat wrote no debug.dat" >&2; exit 1; }

awk -v c="$cp_ns" -v d="$dbg_ns" -v n="$runs" 'BEGIN {
  printf "50 MB text, median of %d runs: cp %.1f ms, dbgdat %.1f ms, ratio %.2f (limit 3)\n",
    n, c / 1e6, d / 1e6, d / c }'
