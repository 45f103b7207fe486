#!/usr/bin/env bash
# The man pages: man shows each without a warning, each has the sections a user looks
# for, and each names the project's version.
# Usage: man_pages_test.sh SOURCE_DIR BINARY_DIR (exit 77: man missing, skipped)
set -euo pipefail
src=$1
command -v man >/dev/null || exit 77
version=$(sed -n "s/^ *VERSION \([0-9.]*\)\$/\1/p" "$src/CMakeLists.txt" | head -n 1)
failed=0
for program in brismond ilbgen dbgdat brismond-lsp; do
  page="$src/man/$program.1"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || warnings+=" (man failed)"
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"; failed=1
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES; do
    grep -q "^\.SH \"\?$section\"\?\$" "$page" || { echo "$page: no $section"; failed=1; }
  done
  grep -q "^\.TH .* \"quenor-tools $version\" " "$page" ||
    { echo "$page: its title line does not name quenor-tools $version"; failed=1; }
  for option in --help --version; do
    grep -q -- "^\.B \\\\-\\\\-${option#--}\$" "$page" || { echo "$page: $option not described"; failed=1; }
  done
done
exit $failed
