#!/usr/bin/env bash
# brismond against GNU m4, nasm -E and cp on the same generated work: checks that every
# tool expanded it all, then prints median times, peak memory and the ratios.
# Usage: bench/peers/run.sh [path/to/brismond] [runs]   (default build/bin/brismond, 30 runs)
#        TMPDIR=DIR bench/peers/run.sh ...   (the work folder under DIR, e.g. /dev/shm)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
brismond="${1:-$repo/build/bin/brismond}"
runs="${2:-30}"

need=()
command -v m4 >/dev/null || need+=(m4)
command -v nasm >/dev/null || need+=(nasm)
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v python3 >/dev/null || need+=(python3)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  else
    echo "missing: ${need[*]} (install them, e.g. sudo apt-get install ${need[*]})" >&2
    exit 1
  fi
fi

if [ ! -x "$brismond" ] && [ -z "${1:-}" ]; then
  cmake -S "$repo" -B "$repo/build" >/dev/null
  cmake --build "$repo/build" -j"$(nproc 2>/dev/null || echo 2)" --target brismond >/dev/null
fi
[ -x "$brismond" ] || { echo "no brismond at $brismond" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/generate.py" "$work"
echo "brismond: $brismond ($(m4 --version | head -1); $(nasm -v); $(hyperfine --version))"
# Replacing a file costs each tool disk work that depends on the file system under the work
# folder (TMPDIR moves it), so the table names it.
echo "work folder: $work ($(findmnt -n -o FSTYPE,OPTIONS -T "$work" 2>/dev/null || echo "file system unknown"))"
# Without a controlling terminal brismond's console lines go to standard output, which
# the measurement discards, instead of to the terminal.
setsid --wait python3 "$here/measure.py" "$work" "$brismond" "$runs" </dev/null
