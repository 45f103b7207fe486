#!/usr/bin/env bash
# Compares the working tree with a revision: builds both, runs each brismond on every bench
# workload and the examples, checks that products and console bytes are identical, and
# prints the time and peak memory of each side by side.
# Usage: bench/compare.sh REV [runs]   (runs per timing, default 10)
#
# Workloads: the peer benchmark's (calls, nested, plain), the example project, a source
# with unresolved calls and faulty references (the console's messages), the repeated-call
# listing of many calls, a large macro library, a file that includes itself and a missing
# include file. Each side runs in a fresh copy of the
# workload without a controlling terminal, so its console lines go to standard output.
set -euo pipefail
# Console text follows the locale (UTF-8 under a UTF-8 locale); under C it is the CP866
# bytes on every side, so console bytes compare with revisions that wrote CP866 always.
export LC_ALL=C

[ $# -ge 1 ] || { echo "usage: bench/compare.sh REV [runs]" >&2; exit 64; }
rev="$1"
runs="${2:-10}"
repo="$(cd "$(dirname "$0")/.." && pwd)"
jobs=4

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# ---- The two builds ----
echo "building $rev and the working tree ..."
mkdir -p "$work/old-src"
git -C "$repo" archive "$rev" | tar -x -C "$work/old-src"
build() {  # build SOURCE_DIR BUILD_DIR
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DQUENOR_TESTS=OFF -DQUENOR_BENCH=OFF \
    >/dev/null
  cmake --build "$2" -j"$jobs" --target brismond >/dev/null
}
build "$work/old-src" "$work/old-build"
build "$repo" "$work/new-build"
old="$work/old-build/bin/brismond"
new="$work/new-build/bin/brismond"

# ---- The workloads: one directory each, holding main.src and what it needs ----
w="$work/workloads"
mkdir -p "$w"
python3 "$repo/bench/peers/generate.py" "$work/peers" >/dev/null
for name in calls nested plain; do cp -r "$work/peers/$name/brismond" "$w/$name"; done
mkdir -p "$w/examples"
cp "$repo"/examples/*.src "$repo"/examples/*.mac "$repo"/examples/*.inc "$w/examples/"

python3 - "$w" <<'EOF'
import os, sys
w = sys.argv[1]
def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"".join(line.encode("latin-1") + b"\r\n" for line in lines))

# Messages: unbound references (with and without bindings), a missing definition, a
# missing library, labels, values that bring in references, a self-reference.
write(os.path.join(w, "messages", "Io.mac"), [
    "Put(1,2)", "        mov @1, @2", "@Lx:    add @1, @3", ".",
    "Bare", "        mov ax, @1", ".",
    "Twice(a)", "        @1 @1!h @Lq @Lq", ".",
    "Self", "        mov @1", ".",
])
write(os.path.join(w, "messages", "main.src"),
      ["; calls that fail in several ways"] +
      ["        Io.Put(ax,bx)", "        Io.Bare", "        Io.Missing(1)", "        Nolib.Call",
       "        Io.Twice(@2)", "        Io.Self(@1)", "        Io.Twice(x)"] * 50)

# Listing: many repeated call names (temp.txt), all of them resolved.
write(os.path.join(w, "listing", "Rep.mac"),
      sum([["M%d(0)" % i, "        db @1, %d" % i, "."] for i in range(300)], []))
write(os.path.join(w, "listing", "main.src"),
      ["        Rep.M%d(%d)" % ((i * 7) % 300, i) for i in range(30000)])

# Includes: a file that includes itself (the out-of-memory stop), one that is missing.
write(os.path.join(w, "selfinclude", "main.src"), ["        Io.None", "#main.src", "x"])
write(os.path.join(w, "noinclude", "main.src"), ["start:", "#missing.inc", "        nop"])

# A large library (about 20 MB) of which a few definitions are used.
lib = []
for i in range(200000):
    lib += ["Op%d(x,%d)" % (i, i), "        mov @1, %d ; %s" % (i, "filler " * 6), "."]
write(os.path.join(w, "library", "Big.mac"), lib)
write(os.path.join(w, "library", "main.src"),
      ["        Big.Op%d(ax)" % (i * 997 % 200000) for i in range(2000)])
EOF

# ---- Running ----
# run BRISMOND WORKLOAD OUTDIR: one run in a fresh copy; leaves the copy's files, the
# console bytes and the exit code in OUTDIR.
run() {
  rm -rf "$3" && cp -r "$w/$2" "$3"
  local code=0
  (cd "$3" && setsid --wait "$1" main.src </dev/null >"$3.console" 2>&1) || code=$?
  echo "$code" >"$3.exit"
}

now() { date +%s%N; }
# Median wall time in ms of runs of BRISMOND on WORKLOAD (each in the same copy).
median_ms() {
  local dir="$work/time-$2" times=()
  rm -rf "$dir" && cp -r "$w/$2" "$dir"
  if command -v hyperfine >/dev/null; then
    (cd "$dir" && setsid --wait hyperfine -N -i --style none --warmup 2 --runs "$runs" \
      --export-json "$dir.json" "$1 main.src" </dev/null >/dev/null 2>&1)
    python3 -c 'import json,sys,statistics; print("%.1f" % (1000 * statistics.median(
      json.load(open(sys.argv[1]))["results"][0]["times"])))' "$dir.json"
    return
  fi
  for ((r = 0; r < runs; r++)); do
    local t0; t0=$(now)
    (cd "$dir" && setsid --wait "$1" main.src </dev/null >/dev/null 2>&1) || true
    times+=($(( $(now) - t0 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f\n", a[int((NR + 1) / 2)] / 1e6 }'
}
peak_kib() {
  local dir="$work/mem-$2"
  rm -rf "$dir" && cp -r "$w/$2" "$dir"
  (cd "$dir" && setsid --wait /usr/bin/time -f %M -o "$dir.rss" "$1" main.src </dev/null \
    >/dev/null 2>&1) || true
  tail -1 "$dir.rss"
}

status=0
printf '\n%-10s %9s %9s %7s %10s %10s  %s\n' workload "old ms" "new ms" "new/old" "old KiB" \
  "new KiB" "bytes"
for name in $(ls "$w"); do
  run "$old" "$name" "$work/out-old-$name"
  run "$new" "$name" "$work/out-new-$name"
  same=identical
  if ! diff -r "$work/out-old-$name" "$work/out-new-$name" >/dev/null ||
     ! cmp -s "$work/out-old-$name.console" "$work/out-new-$name.console" ||
     ! cmp -s "$work/out-old-$name.exit" "$work/out-new-$name.exit"; then
    same=DIFFERENT
    status=1
  fi
  t_old=$(median_ms "$old" "$name")
  t_new=$(median_ms "$new" "$name")
  m_old=$(peak_kib "$old" "$name")
  m_new=$(peak_kib "$new" "$name")
  ratio=$(awk -v a="$t_new" -v b="$t_old" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf '%-10s %9s %9s %7s %10s %10s  %s\n' "$name" "$t_old" "$t_new" "$ratio" "$m_old" \
    "$m_new" "$same"
  if [ "$same" != identical ]; then
    diff -r "$work/out-old-$name" "$work/out-new-$name" | head -5 || true
    cmp "$work/out-old-$name.console" "$work/out-new-$name.console" || true
    echo "  exit codes: $(cat "$work/out-old-$name.exit") / $(cat "$work/out-new-$name.exit")"
  fi
done
[ $status -eq 0 ] && echo "products and console bytes identical on every workload" ||
  echo "products or console bytes DIFFER" >&2
exit $status
