#!/usr/bin/env bash
# The tree as an add_subdirectory of another project: a tiny parent project in a temporary
# directory (its path holds a blank) builds the programs and uses brismond, directly and
# through find_package(QuenorTools) and quenor_expand, and none of this project's include
# directories, warnings or build type reach the parent's own targets.
# Usage: subproject_test.sh SOURCE_DIR BINARY_DIR (exit 77: cmake missing, skipped)
set -euo pipefail
src=$1
command -v cmake >/dev/null || exit 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

parent="$tmp/the parent"
mkdir "$parent"
cat >"$parent/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.22)
project(parent LANGUAGES CXX)
add_subdirectory("$src" quenor)
# -Werror with code that -Wpedantic would warn about: a warning option that leaked from
# the subproject fails this build.
add_executable(parent_tool main.cpp)
target_compile_options(parent_tool PRIVATE -Werror)
# The subproject's program as a build step of the parent.
configure_file(hello.src hello.src COPYONLY)
configure_file(Video.mac Video.mac COPYONLY)
add_custom_command(OUTPUT hello.asm
  COMMAND brismond hello.src
  WORKING_DIRECTORY \${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS brismond \${CMAKE_CURRENT_BINARY_DIR}/hello.src)
add_custom_target(expand_hello ALL DEPENDS hello.asm)
# The same through the package, which the subproject provides.
find_package(QuenorTools REQUIRED)
quenor_expand(expanded src/bye.src)
add_custom_target(expand_bye ALL DEPENDS \${expanded})
EOF
cat >"$parent/main.cpp" <<'EOF'
#if __has_include("common/text.h")
#error the subproject include directory leaked into the parent
#endif
struct Packet { int size; int bytes[0]; };  // -Wpedantic: zero-size array
int main() { return sizeof(Packet) == sizeof(int) ? 0 : 1; }
EOF
printf '        Video.Print(msg)\r\n' >"$parent/hello.src"
printf 'Print(0,7)\r\n        mov dx, offset @1\r\n        mov bl, @2\r\n.\r\n' \
  >"$parent/Video.mac"
mkdir "$parent/src"
printf '        Video.Print(bye)\r\n' >"$parent/src/bye.src"
cp "$parent/Video.mac" "$parent/src/"

cmake -S "$parent" -B "$tmp/build" >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; exit 1; }
# The parent chose no build type; the subproject does not choose one for it.
grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$tmp/build/CMakeCache.txt" ||
  { echo "the subproject set the parent's build type"; exit 1; }
cmake --build "$tmp/build" -j4 -v >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; exit 1; }
# The subproject's own targets keep their warnings; the parent's never get them.
grep -E -- '-Wpedantic.*common/text_file\.cpp' "$tmp/build.log" >/dev/null ||
  { echo "the subproject's targets lost their warnings"; exit 1; }
if grep -E -- '-Wpedantic.*parent/main\.cpp' "$tmp/build.log" >/dev/null; then
  echo "the subproject's warnings reached the parent"; exit 1
fi

for program in brismond ilbgen dbgdat; do
  [ -x "$tmp/build/quenor/bin/$program" ] || { echo "no $program in quenor/bin"; exit 1; }
done
printf '        mov dx, offset msg\r\n        mov bl, 7\r\n' | cmp - "$tmp/build/hello.asm"
printf '        mov dx, offset bye\r\n        mov bl, 7\r\n' | cmp - "$tmp/build/bye.asm"
"$tmp/build/parent_tool"
# The parent's tests are its own: the subproject adds none by default.
if (cd "$tmp/build" && ctest -N 2>/dev/null | grep -q 'Test *#'); then
  echo "the subproject added tests to the parent"; exit 1
fi
echo "subproject build ok"
