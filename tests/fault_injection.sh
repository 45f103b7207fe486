#!/usr/bin/env bash
# Makes one system call of a run fail (strace -e inject) and checks that the failure is the
# run-time error stop with its DOS number, the old products kept and no new file left: a
# listing or a look at a found sprite that fails is never an empty or shorter library.
# Usage: bash tests/fault_injection.sh [BIN_DIR]   (exit code 77: strace cannot run here)
set -uo pipefail
bin=$(realpath "${1:-build/bin}")
source "$(dirname "$(realpath "$0")")/attack_setup.sh"
if ! strace -o /dev/null true 2>/dev/null; then
  echo "strace cannot trace here" >&2
  exit 77
fi

mkdir spr
printf 'AB' > spr/a.spr
printf 'C' > spr/b.spr
printf 'D' > spr/c.spr
printf 'K.M\r\nnop\r\n' > main.src
printf 'M\r\nmov ax, 1\r\n.\r\n' > K.mac
printf 'x\r\nyz\r\n' > in.txt

# label | program and arguments | the path the failing call names ("-": any) | system
# call (a strace name or /pattern) and the error it gets, at its when-th call |
# exit code | products kept
cases=(
  "ilbgen, a listing that breaks off|ilbgen spr/*.spr lib.ilb|-|getdents64:error=EIO:when=1|162|lib.ilb"
  "ilbgen, a listing out of memory|ilbgen spr/*.spr lib.ilb|-|getdents64:error=ENOMEM:when=1|203|lib.ilb"
  "ilbgen, a listing refused|ilbgen spr/*.spr lib.ilb|spr|openat:error=EACCES:when=1|5|lib.ilb"
  "ilbgen, a listing of the current directory refused|ilbgen *.spr lib.ilb|.|openat:error=EACCES:when=1|5|lib.ilb"
  "ilbgen, a found sprite that cannot be looked at|ilbgen spr/*.spr lib.ilb|spr/b.spr|/stat:error=EIO:when=1|162|lib.ilb"
  "ilbgen, a found sprite refused|ilbgen spr/*.spr lib.ilb|spr/c.spr|/stat:error=EACCES:when=1|5|lib.ilb"
  "ilbgen, a sprite that cannot be read|ilbgen spr/*.spr lib.ilb|spr/a.spr|read:error=EIO:when=1|162|lib.ilb"
  "ilbgen, the library's write|ilbgen spr/*.spr lib.ilb|-|write:error=EIO:when=2|162|lib.ilb"
  "dbgdat, a full disk|dbgdat in.txt|-|write:error=ENOSPC:when=1|101|debug.dat"
  "dbgdat, the replacement|dbgdat in.txt|-|rename:error=EIO:when=1|162|debug.dat"
  "brismond, a library that cannot be read|brismond main.src|K.mac|read:error=EIO:when=1|162|main.asm temp.txt"
  "brismond, the product's write|brismond main.src|-|write:error=EIO:when=2|162|main.asm temp.txt"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r label command path inject expected keep <<<"$entry"
  read -ra argv <<<"$command"  # words, never file name patterns
  for p in $keep; do cp old.bytes "$p"; done
  filter=()
  [ "$path" != - ] && filter=(-P "$path")
  syscall=${inject%%:*}
  { strace -o /dev/null "${filter[@]}" -e trace="$syscall" -e inject="$inject" \
      "$bin/${argv[0]}" "${argv[@]:1}" > out.txt 2> err.txt; code=$?; } 2>/dev/null
  [ "$code" = "$expected" ] || fail "$label: exit $code, not $expected"
  grep -q "^Runtime error $(printf %03d "$expected") at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.$(printf '\r')\$" out.txt ||
    fail "$label: no stop line for $expected: $(tr -d '\r' < out.txt | tail -n 1)"
  grep -v '^strace: Requested path' err.txt | grep -q . && fail "$label: $(head -n 1 err.txt)"
  for p in $keep; do cmp -s "$p" old.bytes || fail "$label: $p replaced"; done
  for f in .quenor-* spr/.quenor-*; do
    [ -e "$f" ] && { fail "$label: new file $f left behind"; rm -f "$f"; }
  done
  rm -f $keep
done
echo "${#cases[@]} runs with a failing system call, $failures failures"
[ "$failures" = 0 ]
