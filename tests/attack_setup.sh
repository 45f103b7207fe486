# The start every attack script shares, sourced once its arguments are read: a scratch
# folder of its own, entered, that only the script's shell removes (a child that a signal
# meets before it runs its program is a copy of this shell, traps included); old.bytes,
# what a product holds before a run; fail, which counts a failure; and the end check of
# what the programs wrote on standard error.
work=$(mktemp -d)
trap '[ "$BASHPID" = "$$" ] && rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'old\r\n' > old.bytes

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Anything the programs appended to stderr.log is a failure: its first lines are shown.
check_stderr_log() {
  if [ -s stderr.log ]; then
    echo "the programs wrote on standard error:" >&2
    head -n 5 stderr.log >&2
    failures=$((failures + 1))
  fi
}
