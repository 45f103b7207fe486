#!/usr/bin/env bash
# The CMake package as a project uses it: installed and found with find_package, with the
# Ninja and the Unix Makefiles generators, in a folder whose path holds a blank; and the
# source tree fetched with FetchContent. A first build makes every product, a second runs
# nothing; touching an include file, a macro library, a sprite or the debug text redoes
# exactly the steps that read it, and a new sprite that matches the mask is packed.
# Usage: cmake_package_test.sh SOURCE_DIR BINARY_DIR (exit 77: cmake or ninja missing)
set -euo pipefail
src=$1
bin=$2
command -v cmake >/dev/null && command -v ninja >/dev/null && command -v make >/dev/null ||
  exit 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/the prefix"
cmake --install "$bin" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; exit 1; }

# A project: two sources (one with an include file from its include folder and a library
# from its library folder, one with a library beside it), sprites and a debug text.
# $1: its folder; $2: how it finds the tool chain (CMake lines).
write_project() {
  local dir=$1 lsp_target=
  [ ! -x "$bin/bin/brismond-lsp" ] || lsp_target=brismond-lsp  # built where nlohmann-json is
  mkdir -p "$dir/inc" "$dir/lib" "$dir/art"
  cat >"$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(game NONE)
$2
foreach(program brismond ilbgen dbgdat $lsp_target)
  if(NOT TARGET Quenor::\${program})
    message(FATAL_ERROR "no imported target Quenor::\${program}")
  endif()
endforeach()
quenor_expand(expanded main.src other.src INCLUDE_DIRS inc LIBRARY_DIRS lib)
quenor_sprite_library(sprites.ilb MASK "*.spr" DIRECTORY art)
quenor_debug_table(debug.dat debug.txt)
add_custom_target(products ALL DEPENDS \${expanded} sprites.ilb debug.dat)
file(WRITE "\${CMAKE_CURRENT_BINARY_DIR}/expanded.txt" "\${expanded}")
CMAKE
  printf '#defs.inc\r\n        Video.Print(msg)\r\n' >"$dir/main.src"
  printf 'msg "hi":string\r\n' >"$dir/inc/defs.inc"
  printf 'Print(0)\r\n        mov dx, @1\r\n.\r\n' >"$dir/lib/Video.mac"
  printf '        Mem.Clear(ax)\r\n' >"$dir/other.src"
  printf 'Clear(0)\r\n        xor @1, @1\r\n.\r\n' >"$dir/Mem.mac"
  printf 'AB' >"$dir/art/a.spr"
  printf 'CDE' >"$dir/art/B.SPR"
  printf 'not a sprite' >"$dir/art/notes.txt"
  printf 'boot\r\nkernel\r\n' >"$dir/debug.txt"
}

# The steps a build ran, one word each (main, other, sprites, debug), sorted.
steps() {
  local log=$1
  local found=()
  if grep -q 'Expanding main.src' "$log"; then found+=(main); fi
  if grep -q 'Expanding other.src' "$log"; then found+=(other); fi
  if grep -q 'Packing \*.spr' "$log"; then found+=(sprites); fi
  if grep -q 'Building the debug table' "$log"; then found+=(debug); fi
  echo "${found[*]}"
}

failed=0
# Builds $1 and checks that the steps run were exactly $2.
expect_steps() {
  local build=$1 want=$2 what=$3 log
  log="$tmp/build.log"
  cmake --build "$build" >"$log" 2>&1 || { echo "$what: the build failed"; cat "$log"; exit 1; }
  local got
  got=$(steps "$log")
  if [ "$got" != "$want" ]; then
    echo "$what: ran '$got', not '$want'"; cat "$log"; failed=1
  fi
}

check_products() {
  local build=$1 what=$2
  printf '        mov dx, msg\r\nmsg db "hi",0\r\n' | cmp -s - "$build/main.asm" ||
    { echo "$what: main.asm"; failed=1; }
  printf '        xor ax, ax\r\n' | cmp -s - "$build/other.asm" || { echo "$what: other.asm"; failed=1; }
  printf '\x02\x05\x00\x07\x00ABCDE' | cmp -s - "$build/sprites.ilb" ||
    { echo "$what: sprites.ilb"; failed=1; }
  printf 'boot\0kernel\0' | cmp -s - "$build/debug.dat" || { echo "$what: debug.dat"; failed=1; }
  [ "$(cat "$build/expanded.txt")" = "$build/main.asm;$build/other.asm" ] ||
    { echo "$what: the list of .asm files is '$(cat "$build/expanded.txt")'"; failed=1; }
  [ ! -e "$build/temp.txt" ] || { echo "$what: a listing was written"; failed=1; }
}

for generator in Ninja "Unix Makefiles"; do
  project="$tmp/$generator/my game"
  build="$tmp/$generator/the build"
  write_project "$project" "find_package(QuenorTools 1 REQUIRED)"
  cmake -S "$project" -B "$build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; exit 1; }
  what="installed package, $generator"
  expect_steps "$build" "main other sprites debug" "$what, first build"
  check_products "$build" "$what"
  expect_steps "$build" "" "$what, second build"
  touch "$project/inc/defs.inc"
  expect_steps "$build" "main" "$what, include file touched"
  touch "$project/lib/Video.mac"
  expect_steps "$build" "main" "$what, library in the library folder touched"
  touch "$project/Mem.mac"
  expect_steps "$build" "other" "$what, library beside the source touched"
  touch "$project/art/a.spr"
  expect_steps "$build" "sprites" "$what, sprite touched"
  touch "$project/debug.txt"
  expect_steps "$build" "debug" "$what, debug text touched"
  expect_steps "$build" "" "$what, nothing changed"
  printf 'F' >"$project/art/c.spr"
  expect_steps "$build" "sprites" "$what, new sprite"
  printf '\x03\x07\x00\x09\x00\x0c\x00ABCDEF' | cmp -s - "$build/sprites.ilb" ||
    { echo "$what: the new sprite is not in sprites.ilb"; failed=1; }
  expect_steps "$build" "" "$what, after the new sprite"
done

# The source tree fetched with FetchContent, found by find_package as well.
project="$tmp/fetched/my game"
build="$tmp/fetched/the build"
write_project "$project" "include(FetchContent)
FetchContent_Declare(QuenorTools SOURCE_DIR \"$src\" OVERRIDE_FIND_PACKAGE)
find_package(QuenorTools REQUIRED)"
cmake -S "$project" -B "$build" -G Ninja >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; exit 1; }
what="FetchContent, Ninja"
cmake --build "$build" -j4 >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; exit 1; }
check_products "$build" "$what"
expect_steps "$build" "" "$what, second build"
touch "$project/inc/defs.inc"
expect_steps "$build" "main" "$what, include file touched"
[ "$failed" = 0 ] && echo "cmake package ok"
exit "$failed"
