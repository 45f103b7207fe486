#!/usr/bin/env bash
# brismond-lsp in a real editor: Neovim, headless, opens a copy of the example's main.src
# with a broken call; the test checks the diagnostics it shows, where "go to definition"
# lands and what hover shows. Usage: lsp_neovim_test.sh SOURCE_DIR BINARY_DIR
# (exit 77: nvim missing, skipped)
set -euo pipefail
src=$(cd "$1" && pwd)
bin=$(cd "$2" && pwd)
command -v nvim >/dev/null || exit 77
# A folder with a blank and a non-ASCII byte in its name, as a user's may have.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quenor lsp é.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp -r "$src/examples/." "$tmp/"
# The broken call: Video.Text becomes Video.Txet on the line that shows holdsText.
sed -i 's/Video\.Text(holdsText)/Video.Txet(holdsText)/' "$tmp/main.src"
broken=$(grep -n 'Video\.Txet(holdsText)' "$tmp/main.src" | cut -d: -f1)
header=$(grep -n '^Line(' "$tmp/Video.mac" | cut -d: -f1)
[ -n "$broken" ] && [ -n "$header" ] || { echo "the example changed: no holdsText call or Line header"; exit 1; }

mkdir -p "$tmp/home"
(cd "$tmp" && HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home" XDG_DATA_HOME="$tmp/home" \
   XDG_STATE_HOME="$tmp/home" XDG_CACHE_HOME="$tmp/home" \
   QUENOR_LSP="$bin/bin/brismond-lsp" QUENOR_RESULT="$tmp/result.txt" \
   QUENOR_SCRIPT="$src/tests/lsp_neovim.lua" \
   timeout 300 nvim --headless --clean -n -i NONE -c "lua dofile(vim.env.QUENOR_SCRIPT)" -c "qa!" main.src \
     </dev/null >"$tmp/nvim.log" 2>&1) || true
[ -f "$tmp/result.txt" ] || { echo "Neovim wrote no result"; cat "$tmp/nvim.log"; exit 1; }
result=$(cat "$tmp/result.txt")
fail() { echo "$1"; echo "--- what Neovim showed:"; echo "$result"; exit 1; }
grep -q '^error' <<<"$result" && fail "the Lua script failed"
[ "$(grep -c '^diagnostic' <<<"$result")" = 1 ] || fail "not exactly one diagnostic"
grep -q "^diagnostic $broken 8 1 cannot resolve the call 'Video.Txet': .*no complete definition" <<<"$result" ||
  fail "the diagnostic is not the broken call's (line $broken, column 8, an error)"
grep -q "^landed Video.mac $header\$" <<<"$result" || fail "go to definition did not land on Video.mac:$header"
grep -q '^hover Line(' <<<"$result" || fail "the hover does not show the definition's header"
grep -q "^hover Defined in .*Video.mac, line $header\.\$" <<<"$result" || fail "the hover does not show its place"
grep -q '^hover Expands to:' <<<"$result" || fail "the hover does not show the expansion"
[ -n "${QUENOR_SHOW:-}" ] && echo "$result"
echo "neovim ok"
