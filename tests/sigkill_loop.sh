#!/usr/bin/env bash
# Kills brismond with SIGKILL 100 times while it writes a large .asm and checks after each
# kill that the product is the old file or the whole new one, never a mix.
# Usage: bash tests/sigkill_loop.sh [build/bin/brismond] [kills]
set -euo pipefail
brismond=$(realpath "${1:-build/bin/brismond}")
kills=${2:-100}
source "$(dirname "$(realpath "$0")")/attack_setup.sh"

# About 8 MB of plain lines: the write takes long enough to be interrupted.
awk 'BEGIN { for (i = 0; i < 65000; i++) printf "        mov ax, %d ; a plain line, long enough to make the file large %0100d\r\n", i, i }' > big.src
"$brismond" big.src > /dev/null
cp big.asm new.asm
printf 'old\r\n' > old.asm

start=$(date +%s%N)
"$brismond" big.src > /dev/null
duration=$(awk -v ns="$(( $(date +%s%N) - start ))" 'BEGIN { printf "%.4f", ns / 1e9 }')
old=0 new=0 strays=0
for ((k = 0; k < kills; k++)); do
  cp old.asm big.asm
  "$brismond" big.src > /dev/null &
  pid=$!
  # Spread the kills over the run (and a little past it).
  sleep "$(awk -v d="$duration" -v k="$k" -v n="$kills" 'BEGIN { printf "%.4f", d * 1.2 * k / n }')"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if cmp -s big.asm old.asm; then old=$((old + 1))
  elif cmp -s big.asm new.asm; then new=$((new + 1))
  else echo "kill $k: big.asm is neither the old nor the new product" >&2; exit 1
  fi
  for f in .quenor-*; do [ -e "$f" ] && { strays=$((strays + 1)); rm -f "$f"; }; done
done
echo "$kills kills: $old left the old product, $new the new one, never a mix ($strays new files left by SIGKILL, removed)"
