#!/usr/bin/env bash
# Injects a failing system call (strace -e inject) into the Nth call of each kind that a
# run makes, for every product of the three programs, and checks after each run: exit 0
# means the whole new product, any other end leaves the old one or the whole new one (a
# product written before the failure), never a mix; a depfile's product is put in place
# only after it; a device stays a device; and no new file (.quenor-*.new) is left behind.
# Usage: bash tests/fault_injection_loop.sh [build/bin] [calls per kind]
set -uo pipefail
bin=$(realpath "${1:-build/bin}")
calls=${2:-12}
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 77; }
source "$(dirname "$(realpath "$0")")/attack_setup.sh"
# The device that products link to: a null device of its own where one may be made (root),
# never the machine's /dev/null unless that really is one (a broken machine may have a file).
device=$work/null-device
if ! { mknod "$device" c 1 3 2>/dev/null && chmod 666 "$device" && : > "$device"; } 2>/dev/null; then
  rm -f "$device"
  device=/dev/null
  [ -c /dev/null ] || { device=; echo "skipped: the links to a device (no null device here)"; }
fi

printf 'K.M\r\nnop\r\n' > main.src
printf 'K.M\r\nK.N\r\nK.O\r\n' > three.src
printf 'M\r\nmov ax, 1\r\n.\r\nN\r\nmov bx, 2\r\n.\r\nO\r\nmov cx, 3\r\n.\r\n' > K.mac
printf 'AB' > a.spr
printf 'C' > b.spr
printf 'x\r\nyz\r\n' > in.txt

# label | product | command (the depfile's run: its .asm is checked too)
cases=(
  "asm|main.asm|$bin/brismond main.src"
  "temp.txt|temp.txt|$bin/brismond three.src"
  "depfile|main.d|$bin/brismond --depfile=main.d main.src"
  "ilb|lib.ilb|$bin/ilbgen *.spr lib.ilb"
  "debug.dat|debug.dat|$bin/dbgdat in.txt"
)
faults=(newfstatat:EIO openat:EIO openat:EACCES read:EIO write:EIO write:ENOSPC
        close:EIO rename:EIO rename:EPERM fchmod:EIO getdents64:EIO ftruncate:EIO)
runs=0 bad=0
for entry in "${cases[@]}"; do
  IFS='|' read -r label product command <<< "$entry"
  # The whole new product, made once without faults.
  rm -f "$product"
  set -f; $command > /dev/null 2>&1; set +f
  cp "$product" "$work/new.$label"
  for fault in "${faults[@]}"; do
    call=${fault%%:*} error=${fault##*:}
    for ((n = 1; n <= calls; n++)); do
      printf 'old' > "$product"
      [ "$label" = depfile ] && printf 'old' > main.asm
      set -f
      strace -f -qq -o /dev/null -e "inject=$call:error=$error:when=$n" $command > /dev/null 2>&1
      code=$?
      set +f
      runs=$((runs + 1))
      problem=""
      if [ "$code" = 0 ]; then
        cmp -s "$product" "$work/new.$label" || problem="exit 0 without the new product"
      elif [ "$label" = depfile ]; then
        # The depfile is put in place first: a failure after it keeps the old .asm.
        [ "$(cat main.asm)" = old ] || problem="exit $code, but the old .asm is gone"
        [ "$(cat "$product")" = old ] || cmp -s "$product" "$work/new.$label" ||
          problem="$problem; the depfile is neither old nor new"
      elif [ "$(cat "$product")" != old ] && ! cmp -s "$product" "$work/new.$label"; then
        problem="exit $code, and the product is neither old nor new"
      fi
      if compgen -G '.quenor-*.new' > /dev/null; then
        problem="$problem; a new file left behind"
        rm -f .quenor-*.new
      fi
      if [ -n "$problem" ]; then
        bad=$((bad + 1))
        echo "$label, $call=$error at call $n: $problem"
      fi
    done
  done
  # A device as the product: never replaced, whatever fails; the device stays one.
  for ((n = 1; n <= calls && ${#device} > 0; n++)); do
    rm -f "$product"
    ln -s "$device" "$product"
    set -f
    strace -f -qq -o /dev/null -e "inject=newfstatat:error=EIO:when=$n" $command > /dev/null 2>&1
    set +f
    runs=$((runs + 1))
    if [ ! -L "$product" ] || [ ! -c "$device" ]; then
      bad=$((bad + 1))
      echo "$label, newfstatat=EIO at call $n: the link to a device or the device was replaced"
    fi
  done
  rm -f "$product"
done
echo "$runs runs with an injected fault, $bad that broke a product"
[ "$bad" = 0 ]
