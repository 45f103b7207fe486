#!/usr/bin/env bash
# Instructions per call (callgrind) of brismond on the peer benchmark's calls workload cut
# to 2500, 5000, 10000 and 20000 calls (one plain line per ten calls): a flat column shows
# that expanding a call costs the same however many there are. "per call" shares the run's
# fixed work (start, reading the two libraries, preparing the 100 definitions: about 1 M)
# out over the calls; "added per call" is what each call beyond the row above cost.
# Usage: bench/instructions_per_call.sh [path/to/brismond] [workload]   (calls or nested)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
brismond="$(realpath "${1:-$here/../build/bin/brismond}")"
workload="${2:-calls}"
[ -x "$brismond" ] || { echo "no brismond at $brismond (build first)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf '%8s %14s %12s %16s\n' calls instructions "per call" "added per call"
previous_calls=0
previous_ir=0
for calls in 2500 5000 10000 20000; do
  dir="$work/$calls"
  python3 - "$here/peers" "$dir" "$calls" "$workload" <<'EOF'
import os, sys
sys.path.insert(0, sys.argv[1])
import generate
generate.CALLS = int(sys.argv[3])
generate.PLAIN = generate.CALLS // 10
macros = generate.flat_macros() if sys.argv[4] == "calls" else generate.nested_macros()
generate.write_macro_workload(sys.argv[2], macros)
EOF
  (cd "$dir/brismond" && setsid --wait valgrind --tool=callgrind --callgrind-out-file="$dir/cg.out" \
     "$brismond" main.src </dev/null >/dev/null 2>"$dir/cg.log")
  ir=$(grep -o 'refs: *[0-9,]*' "$dir/cg.log" | tr -dc '0-9')
  added=-
  [ "$previous_calls" = 0 ] ||
    added=$(printf '%.0f' "$(echo "($ir - $previous_ir) / ($calls - $previous_calls)" | bc -l)")
  printf '%8d %14d %12.0f %16s\n' "$calls" "$ir" "$(echo "$ir / $calls" | bc -l)" "$added"
  previous_calls=$calls
  previous_ir=$ir
done
