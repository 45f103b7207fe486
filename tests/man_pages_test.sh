#!/usr/bin/env bash
# The man pages: man shows each without a warning, and each has the sections a user looks
# for. Usage: man_pages_test.sh SOURCE_DIR BINARY_DIR (exit 77: man missing, skipped)
set -euo pipefail
src=$1
command -v man >/dev/null || exit 77
failed=0
for program in brismond ilbgen dbgdat; do
  page="$src/man/$program.1"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || warnings+=" (man failed)"
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"; failed=1
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES; do
    grep -q "^\.SH \"\?$section\"\?\$" "$page" || { echo "$page: no $section"; failed=1; }
  done
  for option in --help --version; do
    grep -q -- "^\.B \\\\-\\\\-${option#--}\$" "$page" || { echo "$page: $option not described"; failed=1; }
  done
done
exit $failed
