#!/usr/bin/env bash
# Runs the Linux programs and the Windows .exe files (under wine) on the same inputs and
# compares what they did: every file left in the working directory, the console bytes and
# the exit code of each run. Only the location in "Runtime error NNN at SSSS:OOOO." may
# differ. Prints the differences and exits 1 when there are any.
# Usage: bash tests/windows_compare.sh LINUX_BIN WINDOWS_BIN CASE [WORKLOADS]
#   CASE: example, example-depfiles, calls, nested, plain (WORKLOADS: the directory that
#         bench/peers/generate.py wrote), missing-source, missing-directory,
#         unresolved-calls, sprite-16384, sprite-256, standard-input, library-beside-program,
#         console-window (on a terminal both show ilbgen's Russian message legibly: a UTF-8
#         terminal, and wine's console window fed by WriteConsoleW), arguments (words with
#         blanks, quotes, backslashes, empty words, "--"), placement (--output,
#         --include-dir, --library-dir, --listing, --no-listing), messages-gnu (every
#         message as one line on standard error, which is compared too), line-markers
# QUENOR_KEEP=1 keeps the working directory (its name is shown) to look at both runs.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
linux_bin=$(realpath "$1")
windows_bin=$(realpath "$2")
case_name=$3
workloads=${4:-}
wine=${QUENOR_WINE:-$(command -v wine64 || command -v wine)}
export WINEDEBUG=-all

work=$(mktemp -d)
if [ -n "${QUENOR_KEEP:-}" ]; then echo "working directory: $work"; else trap 'rm -rf "$work"' EXIT; fi
mkdir "$work/in"

# The runs of a case, one per line: the program, then its arguments, separated by blanks,
# or by "|" in a run that holds one (then a word may hold blanks, and "||" is an empty word).
runs=()
# What every run reads as standard input: an empty file of its own (/dev/null may be a file).
: > "$work/empty"
stdin_file=$work/empty
case "$case_name" in
  example)
    cp -r "$source_dir/examples/." "$work/in/"
    rm -f "$work/in/"*.asm "$work/in/temp.txt"
    runs=("brismond main.src" "ilbgen sprites/*.spr SPRITES.ILB" "dbgdat debug.txt")
    ;;
  example-depfiles)  # the dependency files name the files as opened, on both systems
    cp -r "$source_dir/examples/." "$work/in/"
    rm -f "$work/in/"*.asm "$work/in/temp.txt"
    runs=("brismond main.src --depfile=main.d" "ilbgen sprites\\*.spr SPRITES.ILB --depfile=SPRITES.d")
    ;;
  calls | nested | plain)
    [ -f "$workloads/$case_name/brismond/main.src" ] ||
      { echo "no workload $case_name in '$workloads'" >&2; exit 1; }
    cp -r "$workloads/$case_name/brismond/." "$work/in/"
    runs=("brismond main.src")
    ;;
  missing-source)
    runs=("brismond missing.src" "dbgdat missing.txt" "ilbgen missing.spr out.ilb")
    ;;
  missing-directory)
    printf 'x\r\n' > "$work/in/a.txt"
    runs=("brismond nodir/main.src" "dbgdat nodir\\a.txt" "ilbgen nodir/*.spr out.ilb"
          "ilbgen *.txt nodir/out.ilb")
    ;;
  unresolved-calls)
    printf '        mov ax, 1\r\n        Screen.Show(msg)\r\n        Video.Gone(1, 2)\r\n' \
      > "$work/in/main.src"
    printf 'Print(0)\r\n        mov dx, @1\r\n.\r\n' > "$work/in/Video.mac"
    runs=("brismond main.src")
    ;;
  sprite-16384)
    printf 'small' > "$work/in/a.spr"
    head -c 16384 /dev/zero | tr '\0' 'S' > "$work/in/b.spr"
    printf 'old library' > "$work/in/out.ilb"
    runs=("ilbgen *.spr out.ilb" "ilbgen b.spr out.ilb" "ilbgen a.spr small.ilb")
    ;;
  sprite-256)
    for i in $(seq 1 256); do printf 's%03d' "$i" > "$work/in/s$(printf %03d "$i").spr"; done
    printf 'old library' > "$work/in/out.ilb"
    runs=("ilbgen *.spr out.ilb" "ilbgen s00?.spr small.ilb")
    ;;
  standard-input)  # read in binary: a lone LF, CR LF and Ctrl-Z reach the program as they are
    printf 'a\r\nb\nc\r\n\r\nd\x1arest\r\n' > "$work/stdin"
    stdin_file=$work/stdin
    runs=("dbgdat")
    ;;
  library-beside-program)  # found through argument 0, the program's own full path
    mkdir "$work/linux-bin" "$work/windows-bin"
    cp "$linux_bin/brismond" "$work/linux-bin/"
    cp "$windows_bin/brismond.exe" "$work/windows-bin/"
    for bin in "$work/linux-bin" "$work/windows-bin"; do
      printf 'Print(0,7)\r\n        mov dx, @1\r\n        mov cx, @2\r\n.\r\n' > "$bin/Video.mac"
    done
    linux_bin=$work/linux-bin
    windows_bin=$work/windows-bin
    printf '        Video.Print(msg)\r\n' > "$work/in/main.src"
    runs=("brismond main.src")
    ;;
  console-window)
    for i in $(seq 1 256); do printf 's' > "$work/in/s$i.spr"; done
    # "Библиотека спрайтов не может содержать более 255 спрайтов" as the terminal shows it.
    shown='Библиотека спрайтов не может содержать более 255 спрайтов'
    status=0
    # The command lines for script's shell: the paths quoted, blanks and all.
    for command in "$(printf '%q' "$linux_bin/ilbgen")" \
                   "$(printf '%q %q' "$wine" "$windows_bin/ilbgen.exe")"; do
      (cd "$work/in" && LANG=C.UTF-8 LC_ALL=C.UTF-8 script -qc "$command '*.spr' out.ilb" \
         /dev/null < /dev/null > "$work/terminal" 2>/dev/null)
      if ! grep -aqF "$shown" "$work/terminal"; then
        echo "console-window: '$command' does not show the message legibly on a terminal"
        status=1
      fi
    done
    [ "$status" = 0 ] && echo "console-window: Linux and Windows show the message legibly"
    exit "$status"
    ;;
  arguments)  # wine hands each word over quoted; the programs split it back as it was
    mkdir -p "$work/in/my project" "$work/in/my sprites" "$work/in/dir with blank"
    printf '        Video.Print(msg)\r\n' > "$work/in/my project/main.src"
    printf 'Print(0,7)\r\n        mov dx, @1\r\n.\r\n' > "$work/in/my project/Video.mac"
    cp "$work/in/my project/main.src" "$work/in/--odd.src"
    cp "$work/in/my project/Video.mac" "$work/in/"
    printf 'AB' > "$work/in/my sprites/a b.spr"
    printf 'one\r\n' > "$work/in/debug text.txt"
    runs=("brismond|my project/main.src" "brismond|my project\\main.src|--depfile=my project.d"
          "brismond||--|--odd.src" "ilbgen|my sprites/*.spr|my lib.ilb"
          "ilbgen|a\"b|c\"d|e" "ilbgen|say \"a b\"|x.ilb" "ilbgen|*.spr||"
          "dbgdat|debug text.txt" "dbgdat|dir with blank\\" "dbgdat|dir with blank\\\\")
    ;;
  messages-gnu)  # standard error holds the messages: it is compared as well
    printf '        Video.Add(ax,bx)\r\n        Video.Nope\r\n#lf.inc\r\n%0300d\r\n' 0 \
      > "$work/in/main.src"
    printf 'Add(1,2)\r\n        add @1, @3\r\n.\r\n' > "$work/in/Video.mac"
    printf ' nop\n nop\n' > "$work/in/lf.inc"
    printf ' nop\r\n#sub\\none.inc\r\n' > "$work/in/inc.src"
    printf 'a\nb\r\n' > "$work/in/t.txt"
    runs=("brismond --messages=gnu main.src" "brismond --messages=gnu inc.src"
          "brismond --messages=gnu none.src" "brismond main.src"
          "ilbgen --messages=gnu *.spr" "dbgdat --messages=gnu t.txt"
          "dbgdat --messages=gnu --lf t.txt" "dbgdat --messages=gnu none.txt")
    ;;
  line-markers)
    cp -r "$source_dir/examples/." "$work/in/"
    rm -f "$work/in/"*.asm "$work/in/temp.txt"
    runs=("brismond --line-markers main.src" "brismond --trace --messages=gnu main.src")
    ;;
  placement)  # products where the options put them; include files and libraries found there
    mkdir -p "$work/in/src" "$work/in/inc" "$work/in/lib" "$work/in/build"
    printf '#defs.inc\r\n        Video.Print(a)\r\n        Video.Print(b)\r\n        Video.Print(c)\r\n' \
      > "$work/in/src/main.src"
    printf 'd db 1\r\n' > "$work/in/inc/defs.inc"
    printf 'Print(0)\r\n        mov dx, @1\r\n.\r\n' > "$work/in/lib/Video.mac"
    printf 'one\r\n' > "$work/in/debug.txt"
    runs=("brismond --output=build/main.asm --depfile=build/main.d --include-dir=inc --library-dir=lib --listing=build/calls.lst src/main.src"
          "brismond --output=BUILD\\other.asm --include-dir=INC --library-dir=LIB --no-listing src/main.src"
          "brismond|--output=build/with blank.asm|--include-dir=inc|--library-dir=lib|src/main.src"
          "brismond --output=build/none.asm --library-dir=lib src/main.src"
          "dbgdat --output=build/debug.dat debug.txt")
    ;;
  *)
    echo "unknown case: $case_name" >&2
    exit 64
    ;;
esac

cp -r "$work/in" "$work/linux"
cp -r "$work/in" "$work/windows"

# One run under wine, its console appended to $3, then its messages on standard error. A
# line there that is not a program's message is wine's own (a start that failed under
# load): such a run is made once more from the same files, and what wine said is kept for
# the report.
windows_run() {
  local dir=$1 program=$2 log=$3 status
  shift 3
  local before=$work/before-retry
  rm -rf "$before" && cp -r "$dir" "$before"
  local size
  size=$(stat -c %s "$log")
  for attempt in 1 2; do
    (cd "$dir" && "$wine" "$windows_bin/$program.exe" "$@" < "$stdin_file" >> "$log" \
      2> "$work/wine.stderr")
    status=$?
    if messages_only "$work/wine.stderr" || [ "$attempt" = 2 ]; then
      printf '\n== stderr\n' >> "$log"
      cat "$work/wine.stderr" >> "$log"
      messages_only "$work/wine.stderr" || cat "$work/wine.stderr" >> "$work/wine.said"
      break
    fi
    cat "$work/wine.stderr" >> "$work/wine.said"
    truncate -s "$size" "$log"
    rm -rf "$dir" && cp -r "$before" "$dir"
  done
  return "$status"
}

# True when file holds nothing but the programs' messages ("FILE:LINE: error: ...",
# "PROGRAM: error: ...", usage lines).
messages_only() {
  ! grep -qvE '^([^ ]+(:[0-9]+)*: (error|warning|note): |Usage: |Try |[a-z]+: )' "$1"
}

# Runs every run of the case in directory $1 with the programs of system $2, writing each
# run's console bytes and exit code to $work/$2.console.
run_all() {
  local dir=$1 system=$2 run program status
  local log=$work/$system.console
  : > "$log"
  for run in "${runs[@]}"; do
    if [[ "$run" == *"|"* ]]; then
      IFS='|' read -r -a words <<<"$run"
    else
      read -r -a words <<<"$run"
    fi
    program=${words[0]}
    printf '== %s\n' "$run" >> "$log"
    if [ "$system" = linux ]; then
      (cd "$dir" && LC_ALL=C "$linux_bin/$program" "${words[@]:1}" < "$stdin_file" >> "$log" \
        2> "$work/linux.stderr")
      status=$?
      printf '\n== stderr\n' >> "$log"
      cat "$work/linux.stderr" >> "$log"
    else
      windows_run "$dir" "$program" "$log" "${words[@]:1}"
      status=$?
    fi
    printf '\n== exit %d\n' "$status" >> "$log"
  done
  # The location of a run-time error stop names a call site of one build only.
  sed -i -E 's/(Runtime error [0-9]{3} at )[0-9A-F]{4}:[0-9A-F]{4}\./\1SSSS:OOOO./' "$log"
}

# The words of a run are not globbed by the shell: ilbgen expands its own mask.
set -f
run_all "$work/linux" linux
run_all "$work/windows" windows
set +f

different=0
if ! cmp -s "$work/linux.console" "$work/windows.console"; then
  echo "$case_name: the console bytes or exit codes differ (Linux, then Windows):"
  diff <(od -c "$work/linux.console") <(od -c "$work/windows.console") | head -n 40
  different=1
fi
if ! diff -r "$work/linux" "$work/windows" > "$work/files.diff"; then
  echo "$case_name: the files differ:"
  head -n 40 "$work/files.diff"
  different=1
fi
if [ "$different" = 1 ] && [ -s "$work/wine.said" ]; then
  echo "$case_name: wine said:"
  head -n 20 "$work/wine.said"
fi
[ "$different" = 0 ] && echo "$case_name: Linux and Windows agree ($(grep -c '^== exit' "$work/linux.console") runs)"
exit "$different"
