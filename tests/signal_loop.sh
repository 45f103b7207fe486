#!/usr/bin/env bash
# Sends every signal whose default ends a process to each program while it writes its
# product, and checks after each run that the end work was done: the old product or the
# whole new one, never a new file left behind, and the end by that signal (exit code 255
# for a break, a run that goes on for a signal its starter ignores). strace delivers the
# signal at a chosen system call: at the first calls of main, while the handlers go in,
# and at the product's writes; then kill sends each signal at times spread over a run.
# Usage: bash tests/signal_loop.sh [BIN_DIR] [kills per signal]
set -uo pipefail
bin=$(realpath "${1:-build/bin}")
kills=${2:-2}
source "$(dirname "$(realpath "$0")")/attack_setup.sh"
ulimit -c 0  # the signals that dump core leave nothing here

# The inputs, and each product's whole new bytes.
awk 'BEGIN { for (i = 0; i < 30000; i++) printf "        mov ax, %d ; a plain line to make the file large\r\n", i }' > big.src
cp big.src big.txt
mkdir spr
printf 'AB' > spr/a.spr
printf 'C' > spr/b.spr
"$bin/brismond" big.src > /dev/null && "$bin/dbgdat" big.txt && "$bin/ilbgen" 'spr/*.spr' lib.ilb > /dev/null ||
  { echo "the programs do not run" >&2; exit 1; }
for p in big.asm debug.dat lib.ilb; do cp "$p" "$p.whole"; done

# program, its arguments (one word), its products.
runs=("brismond|big.src|big.asm" "dbgdat|big.txt|debug.dat" "ilbgen|spr/*.spr lib.ilb|lib.ilb")

reset_products() {
  for p in big.asm debug.dat lib.ilb; do cp old.bytes "$p"; done
}

# Every product is the old one or the whole new one, and no new file is left; else names
# the case.
check_products() {
  local label=$1 products=$2 p f
  for p in $products; do
    if ! cmp -s "$p" "$p.whole" && ! cmp -s "$p" old.bytes; then
      fail "$label: $p is neither the old product nor the whole new one"
    fi
  done
  for f in .quenor-* spr/.quenor-*; do
    [ -e "$f" ] && { fail "$label: new file $f left behind"; rm -f "$f"; }
  done
}

# The exit code a run ended by signal number s gives.
expected_code() {
  if [ "$1" = 2 ]; then echo 255; else echo $((128 + $1)); fi
}

# Every signal whose default ends a process, but the ones the C library keeps for itself
# (between SIGSYS and SIGRTMIN): by number.
signals=()
rtmin=$(kill -l RTMIN)
rtmax=$(kill -l RTMAX)
for ((s = 1; s <= rtmax; s++)); do
  name=$(kill -l "$s" 2>/dev/null) || continue
  case "$name" in
    KILL|STOP|CHLD|CONT|TSTP|TTIN|TTOU|URG|WINCH|PIPE) continue ;;
  esac
  [ "$s" -gt "$(kill -l SYS)" ] && [ "$s" -lt "$rtmin" ] && continue
  signals+=("$s")
done

# Runs a program under strace, which sends signal s on entry to the when-th call of the
# system calls that trace names; prints the exit code. What bash says of a run ended by a
# signal is dropped.
run_injected() {
  local trace=$1 when=$2 s=$3 program=$4 argv code
  read -ra argv <<<"$5"  # words, never file name patterns
  { strace -o /dev/null -e trace="$trace" -e inject="$trace:signal=$s:when=$when" \
      "$bin/$program" "${argv[@]}" > /dev/null 2>>stderr.log; code=$?; } 2>/dev/null
  echo "$code"
}

injected=0
if ! strace -o /dev/null true 2>/dev/null; then
  echo "strace cannot trace here: the injected cases are left out" >&2
else
  # A break at the first system calls of main, while the handlers go in, and just after:
  # it ends the run with 255, never by the signal itself.
  for early in "dbgdat|big.txt|rt_sigprocmask|1" "ilbgen|spr/*.spr lib.ilb|rt_sigaction|1" \
      "brismond|big.src|rt_sigaction|30" "dbgdat|big.txt|/^readlink|2" \
      "brismond|big.src|/^readlink|2" "ilbgen|spr/*.spr lib.ilb|/^readlink|2"; do
    IFS='|' read -r program args trace when <<<"$early"
    reset_products
    code=$(run_injected "$trace" "$when" SIGINT "$program" "$args")
    [ "$code" = 255 ] || fail "$program, a break at $trace call $when: exit $code, not 255"
    check_products "$program, early break" "big.asm debug.dat lib.ilb"
    injected=$((injected + 1))
  done

  # Every ending signal at the product's writes (the first write of ilbgen and brismond
  # is the banner): the old product kept, no new file left, the end by that signal.
  for entry in "${runs[@]}"; do
    IFS='|' read -r program args products <<<"$entry"
    when=2
    [ "$program" = dbgdat ] && when=1
    for s in "${signals[@]}"; do
      reset_products
      code=$(run_injected write "$when" "$s" "$program" "$args")
      [ "$code" = "$(expected_code "$s")" ] ||
        fail "$program, signal $(kill -l "$s") at a write: exit $code, not $(expected_code "$s")"
      for p in $products; do
        cmp -s "$p" old.bytes || fail "$program, signal $(kill -l "$s"): $p replaced"
      done
      check_products "$program, signal $(kill -l "$s")" "$products"
      injected=$((injected + 1))
    done
  done

  # A hangup that the starter ignores (nohup) stays ignored: the run goes on to its end.
  for entry in "${runs[@]}"; do
    IFS='|' read -r program args products <<<"$entry"
    reset_products
    code=$(trap '' HUP; run_injected write 1 SIGHUP "$program" "$args")
    [ "$code" = 0 ] || fail "$program, an ignored hangup: exit $code, not 0"
    for p in $products; do
      cmp -s "$p" "$p.whole" || fail "$program, an ignored hangup: $p is not the new product:"
    done
    injected=$((injected + 1))
  done
fi

# The signals sent with kill at times spread over a run (and a little past it).
start=$(date +%s%N)
"$bin/dbgdat" big.txt
"$bin/brismond" big.src > /dev/null
duration=$(( $(date +%s%N) - start ))
killed=0
for entry in "${runs[@]}"; do
  IFS='|' read -r program args products <<<"$entry"
  for s in "${signals[@]}"; do
    for ((k = 0; k < kills; k++)); do
      reset_products
      read -ra argv <<<"$args"
      "$bin/$program" "${argv[@]}" > /dev/null 2>>stderr.log &
      pid=$!
      # The signal is for the program: until the child has started it, the child is a copy
      # of this shell, which a signal ends by the shell's rules (a break gives 130).
      for ((t = 0; t < 20000; t++)); do [ /proc/$pid/exe -ef "$bin/$program" ] && break; done
      sleep "$(awk -v d="$duration" -v k="$k" -v n="$kills" 'BEGIN { printf "%.4f", d * 0.6 * k / n / 1e9 }')"
      kill -s "$s" "$pid" 2>/dev/null
      { wait "$pid"; code=$?; } 2>/dev/null
      [ "$code" = 0 ] || [ "$code" = "$(expected_code "$s")" ] ||
        fail "$program, kill -$(kill -l "$s") $k: exit $code"
      check_products "$program, kill -$(kill -l "$s") $k" "$products"
      killed=$((killed + 1))
    done
  done
done

check_stderr_log
echo "${#signals[@]} signals: $injected runs with a signal at a chosen call, $killed killed runs, $failures failures"
[ "$failures" = 0 ]
