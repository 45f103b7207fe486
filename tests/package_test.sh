#!/usr/bin/env bash
# The packages: cpack makes a .deb and a .tgz with their metadata; the .deb unpacked with
# dpkg-deb holds the programs, compressed man pages, the licence as Debian's copyright file,
# the changelog and the CMake package, its brismond expands the example as the built one
# does, and lintian finds no error and no warning in it.
# Usage: package_test.sh SOURCE_DIR BINARY_DIR
# (exit 77: cpack or dpkg-deb missing, skipped; lintian missing: the rest checked, then 77)
set -euo pipefail
src=$1
bin=$2
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || exit 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$tmp" && cpack -G "DEB;TGZ" --config "$bin/CPackConfig.cmake" -B "$tmp/pkg") \
  >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/pkg/*.deb)
tgzs=("$tmp"/pkg/*.tar.gz)
[ -f "${debs[0]}" ] || { echo "no .deb made"; cat "$tmp/cpack.log"; exit 1; }
[ -f "${tgzs[0]}" ] || { echo "no .tar.gz made"; cat "$tmp/cpack.log"; exit 1; }
deb=${debs[0]}

version=$(sed -n "s/^ *VERSION \([0-9.]*\)$/\1/p" "$src/CMakeLists.txt" | head -n 1)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quenor-tools ] || { echo "Package: $(field Package)"; exit 1; }
[ "$(field Version)" = "$version" ] || { echo "Version: $(field Version), not $version"; exit 1; }
[ -n "$(field Maintainer)" ] || { echo "no Maintainer"; exit 1; }
[ -n "$(field Description)" ] || { echo "no Description"; exit 1; }
[ -n "$(field Architecture)" ] || { echo "no Architecture"; exit 1; }
dpkg-deb -x "$deb" "$tmp/root"

# Dependencies: none, or the packages that hold the shared libraries the programs load
# (as dpkg-shlibdeps finds them: the C library; the sanitizers' runtimes in that build).
owners=" "
for library in $(ldd "$tmp"/root/usr/bin/* | awk '/=>/ { print $3 }' | sort -u); do
  owner=$( (dpkg -S "$library" || dpkg -S "$(readlink -f "$library")") 2>/dev/null |
           head -n 1 | cut -d: -f1)
  owners+="$owner "
done
depends=$(field Depends)
for dependency in $(sed 's/([^)]*)//g; s/,/ /g; s/|/ /g' <<<"$depends"); do
  [[ "$owners" == *" $dependency "* ]] ||
    { echo "Depends names $dependency, which holds none of the libraries loaded:$owners"; exit 1; }
done
declare -A reproduces=([brismond]="Brismond 1.03" [ilbgen]="the Quenor ILB generator"
                       [dbgdat]="dbgdat" [brismond-lsp]="Brismond 1.03")
for program in brismond ilbgen dbgdat brismond-lsp; do
  [ -x "$tmp/root/usr/bin/$program" ] || { echo "no /usr/bin/$program"; exit 1; }
  page=$tmp/root/usr/share/man/man1/$program.1.gz
  gzip -t "$page" || { echo "no compressed man page of $program"; exit 1; }
  zcat "$page" | cmp -s - "$src/man/$program.1" || { echo "$page is not man/$program.1"; exit 1; }
  line="$program (Quenor tool chain) $version, reproducing ${reproduces[$program]} for DOS"
  [ "$("$tmp/root/usr/bin/$program" --version)" = "$line" ] ||
    { echo "$program --version: not '$line'"; exit 1; }
done
doc=$tmp/root/usr/share/doc/quenor-tools
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$doc/copyright" || { echo "no machine-readable copyright"; exit 1; }
grep -q '^Copyright: 2026 the Quenor tool chain developers$' "$doc/copyright" &&
  grep -q '^License: Expat$' "$doc/copyright" &&
  grep -q '^ Permission is hereby granted, free of charge' "$doc/copyright" ||
  { echo "the copyright file does not hold the licence"; cat "$doc/copyright"; exit 1; }
zcat "$doc/changelog.gz" | head -n 1 | grep -q "^quenor-tools ($version) " ||
  { echo "no changelog of $version"; exit 1; }
for file in QuenorToolsConfig.cmake QuenorToolsConfigVersion.cmake QuenorToolsTargets.cmake \
    QuenorToolsFunctions.cmake; do
  [ -f "$tmp/root/usr/share/cmake/QuenorTools/$file" ] || { echo "no CMake package $file"; exit 1; }
done
tar -tzf "${tgzs[0]}" >"$tmp/tgz.list"
for file in /bin/brismond /share/doc/quenor-tools/copyright /share/man/man1/brismond.1.gz; do
  grep -q "$file\$" "$tmp/tgz.list" || { echo "no $file in the .tar.gz"; exit 1; }
done

# The installed brismond on the example, against the built one.
for who in installed built; do
  mkdir -p "$tmp/$who"
  cp -r "$src/examples/." "$tmp/$who/"
  rm -f "$tmp/$who"/*.asm "$tmp/$who/temp.txt"
done
program=$(cd "$tmp/installed" && ls *.src | head -n 1)
(cd "$tmp/installed" && "$tmp/root/usr/bin/brismond" "$program" >/dev/null) ||
  { echo "the installed brismond failed on the example"; exit 1; }
(cd "$tmp/built" && "$bin/bin/brismond" "$program" >/dev/null)
product=${program%.*}.asm
[ -s "$tmp/installed/$product" ] || { echo "no $product written"; exit 1; }
cmp "$tmp/installed/$product" "$tmp/built/$product"

# Debian's own checks: no error and no warning (an override only with its reason).
if ! command -v lintian >/dev/null; then
  echo "lintian missing: the package was not checked by it"; exit 77
fi
said=$(lintian --fail-on error,warning "$deb" 2>&1) || { echo "lintian: $said"; exit 1; }
echo "package ok: $(basename "$deb")"
