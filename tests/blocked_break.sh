#!/usr/bin/env bash
# Breaks each program while it waits for room or for input: its console into a full pipe
# (as "(head -c 65536 /dev/zero; exec brismond main.src) | sleep 30" makes it), a product
# that is a FIFO with little or no room, standard input that nobody writes. The run must
# end promptly with 255 (or by the signal for SIGTERM), the products left as they were and
# no new file left; the "^C" line never holds the end up.
# Usage: bash tests/blocked_break.sh [BIN_DIR]
set -uo pipefail
bin=$(realpath "${1:-build/bin}")
source "$(dirname "$(realpath "$0")")/attack_setup.sh"
# The FIFO descriptors are closed first, so that nothing waits on them at the end.
trap 'exec 3>&- 4>&-; [ "$BASHPID" = "$$" ] && rm -rf "$work"' EXIT
# Standard input that nobody writes: a FIFO held open here (descriptor 4), never ended.
mkfifo in
exec 4<>in

awk 'BEGIN { for (i = 0; i < 4000; i++) printf "        mov ax, %d ; a plain line\r\n", i }' > plain.src
cp plain.src plain.txt
printf '#\r\nK.M\r\n' > stdin.src  # a call, so a pass runs and reads the include
printf 'M\r\nnop\r\n.\r\n' > K.mac
mkdir spr
printf 'AB' > spr/a.spr

# Waits until pid sleeps in the system (or has ended), at most about 10 s.
wait_until_blocked() {
  local pid=$1 k state
  for ((k = 0; k < 200; k++)); do
    state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) || return 0
    [ "$state" = S ] && return 0
    sleep 0.05
  done
}

# Sends signal s and gives the run 30 s to end; sets code to its exit code, or "hung".
end_of() {
  local pid=$1 s=$2 k
  kill -s "$s" "$pid" 2>/dev/null
  for ((k = 0; k < 300; k++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    { wait "$pid"; } 2>/dev/null
    code=hung
    return
  fi
  { wait "$pid"; code=$?; } 2>/dev/null
}

# The FIFO "out" held open here (descriptor 3) so that writers can open it, filled up; with
# room, 4096 bytes are taken out again.
full_fifo() {
  exec 3>&-
  rm -f out
  mkfifo out
  exec 3<>out
  dd if=/dev/zero of=out bs=4096 count=1024 oflag=nonblock 2>/dev/null
  [ "${1:-}" = room ] && dd bs=4096 count=1 <&3 >/dev/null 2>&1
  return 0
}

# label | signal | program and arguments | standard output | what waits (out: the FIFO
# "out"; product NAME, room NAME: NAME is that FIFO, full or with some room; stdin: the FIFO
# "in") | the products to keep
cases=(
  "brismond, console into a full pipe|INT|brismond plain.src|out|out|plain.asm"
  "ilbgen, console into a full pipe|INT|ilbgen spr/*.spr lib.ilb|out|out|lib.ilb"
  "dbgdat, stop line into a full pipe|INT|dbgdat missing.txt|out|out|debug.dat"
  "brismond, product a full FIFO|INT|brismond plain.src|null|product plain.asm|"
  "brismond, product a FIFO with some room|INT|brismond plain.src|null|room plain.asm|"
  "dbgdat, product a FIFO with some room|INT|dbgdat plain.txt|null|room debug.dat|"
  "ilbgen, product a full FIFO|INT|ilbgen spr/*.spr lib.ilb|null|product lib.ilb|"
  "brismond, reading standard input|INT|brismond stdin.src|null|stdin|stdin.asm"
  "dbgdat, reading standard input|INT|dbgdat|null|stdin|debug.dat"
  "brismond, console into a full pipe, SIGTERM|TERM|brismond plain.src|out|out|plain.asm"
  "dbgdat, product a FIFO with some room, SIGTERM|TERM|dbgdat plain.txt|null|room debug.dat|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r label s command output waits keep <<<"$entry"
  read -ra argv <<<"$command"
  for p in plain.asm stdin.asm lib.ilb debug.dat; do rm -f "$p"; done
  for p in $keep; do cp old.bytes "$p"; done
  read -r how fifo <<<"$waits"
  case "$how" in
    out) full_fifo ;;
    product) full_fifo; mv out "$fifo" ;;
    room) full_fifo room; mv out "$fifo" ;;
  esac
  if [ "$how" = stdin ]; then
    "$bin/${argv[0]}" "${argv[@]:1}" < in > /dev/null 2>>stderr.log &
    pid=$!
  elif [ "$output" = out ]; then
    "$bin/${argv[0]}" "${argv[@]:1}" > out 2>>stderr.log &
    pid=$!
  else
    "$bin/${argv[0]}" "${argv[@]:1}" > /dev/null 2>>stderr.log &
    pid=$!
  fi
  wait_until_blocked "$pid"
  end_of "$pid" "$s"
  expected=255
  [ "$s" = TERM ] && expected=$((128 + $(kill -l TERM)))
  [ "$code" = "$expected" ] || fail "$label: exit $code, not $expected"
  for p in $keep; do cmp -s "$p" old.bytes || fail "$label: $p replaced"; done
  for f in .quenor-* spr/.quenor-*; do
    [ -e "$f" ] && { fail "$label: new file $f left behind"; rm -f "$f"; }
  done
  rm -f out
done

# A break that comes while an in-place open looks at a product that is a link to a FIFO
# nobody reads (strace delivers it at each look the run takes before that open waits): the
# open that follows the link must still end at the break.
injected=0
if strace -o /dev/null true 2>/dev/null; then
  for entry in "brismond plain.src|plain.asm" "dbgdat plain.txt|debug.dat" \
      "ilbgen spr/*.spr lib.ilb|lib.ilb"; do
    IFS='|' read -r command product <<<"$entry"
    read -ra argv <<<"$command"
    rm -f lone "$product" looks.log
    mkfifo lone
    ln -s lone "$product"
    # The looks made before the open that waits, from the break's handler in on (a
    # sanitizer's runtime looks at files before main): counted on a run that waits there.
    strace -f -o looks.log -e trace=%stat,%lstat,%fstat,openat,rt_sigaction "$bin/${argv[0]}" "${argv[@]:1}" > /dev/null 2>&1 &
    tracer=$!
    for ((k = 0; k < 200; k++)); do
      grep -q "openat(AT_FDCWD, \"$product\", O_WRONLY|O_NOCTTY|O_CLOEXEC\$" looks.log 2>/dev/null && break
      sleep 0.05
    done
    looks=$(grep -c 'stat' looks.log)
    first=$(awk '/rt_sigaction\(SIGINT, \{/ { print n + 1; exit } /stat/ { n++ }' looks.log)
    traced=$(awk 'NR == 1 { print $1 }' looks.log)  # first: strace's end would let it go on
    [ -n "$traced" ] && kill -KILL "$traced" 2>/dev/null
    kill -KILL "$tracer" 2>/dev/null
    { wait "$tracer"; } 2>/dev/null
    for ((n = ${first:-1}; n <= looks; n++)); do
      { timeout 20 strace -o /dev/null -e trace=%stat,%lstat,%fstat \
          -e inject="%stat,%lstat,%fstat:signal=SIGINT:when=$n" \
          "$bin/${argv[0]}" "${argv[@]:1}" > /dev/null 2>>stderr.log; code=$?; } 2>/dev/null
      [ "$code" = 255 ] || fail "${argv[0]}, a break at look $n before the open of a link to a FIFO: exit $code, not 255"
      [ -L "$product" ] || fail "${argv[0]}, a break before the open of a link to a FIFO: the link replaced"
      injected=$((injected + 1))
    done
    rm -f lone "$product" looks.log
  done
fi

check_stderr_log
echo "${#cases[@]} runs broken while they wait, $injected breaks at a chosen call, $failures failures"
[ "$failures" = 0 ]
