#!/usr/bin/env bash
# Configures and builds Volmo from SOURCE_DIR in a scratch directory, as a newcomer would, with
# GoogleTest hidden from CMake, and runs the volmo it gets:
#   quick_start               the README's first command: the program alone, no GoogleTest; the
#                             link is static where configure found the static libraries; with
#                             the tests asked for, configure stops with one plain line
#   dynamic_link              VOLMO_STATIC=OFF links dynamically
#   static_libraries_missing  libstdc++.a hidden (as on Fedora without libstdc++-static):
#                             configure says so in one line and links dynamically
#   clang                     clang++ builds the program, its layer and tools warnings clean
#   check_build.sh CASE CMAKE SOURCE_DIR
set -euo pipefail
case=$1
cmake=$2
source=$(cd "$3" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
fail() { echo "FAIL: $*"; exit 1; }

# configure ARGS...: configures the scratch build, its output in $scratch/configure.log.
configure() {
  "$cmake" -S "$source" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@" \
    >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; fail "configure $*"; }
}
# compile ARGS...: builds with both cores, its output in $scratch/build.log.
compile() {
  "$cmake" --build "$build" -j2 "$@" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; fail "build $*"; }
}
# The volmo built lists itself and prints its banner.
check_runs() {
  local listing banner status=0
  listing=$("$build/volmo" -l) || fail "volmo -l exited $?"
  grep -qP '^[0-9]+\tvolmo$' <<<"$listing" || fail "volmo -l does not list itself:"$'\n'"$listing"
  banner=$("$build/volmo") || status=$?
  [ "$status" = 1 ] || fail "volmo without arguments exited $status"
  grep -qxE 'Volmo Version [0-9]+, [0-9]+, [0-9]+, [0-9]+' <<<"$(head -1 <<<"$banner")" ||
    fail "banner: $banner"
}
# linked dynamic|static: how the kernel loads volmo (a dynamic one names its interpreter).
check_linked() {
  local headers
  headers=$(readelf -lW "$build/volmo")
  if [ "$1" = dynamic ]; then
    grep -q 'program interpreter' <<<"$headers" || fail "volmo is not linked dynamically"
    readelf -dW "$build/volmo" | grep -q 'NEEDED.*libstdc++' || fail "volmo does not need libstdc++"
  else
    ! grep -q 'program interpreter' <<<"$headers" || fail "volmo is not linked statically"
  fi
}
fallback_line='Static C/C++ libraries missing'

case $case in
  quick_start)
    configure
    compile
    [ ! -e "$build/tests" ] || fail "the quick start built the tests"
    check_runs
    if grep -q "$fallback_line" "$scratch/configure.log"; then
      check_linked dynamic
    else
      check_linked static
    fi
    # Asked for, the tests need GoogleTest, and configure says so in one line.
    if "$cmake" -S "$source" -B "$build" -DVOLMO_BUILD_TESTS=ON >"$scratch/tests.log" 2>&1; then
      fail "configure with the tests went on without GoogleTest"
    fi
    grep -q 'GoogleTest is missing, and the tests need it (Debian: libgtest-dev.*TESTS=OFF$' \
      "$scratch/tests.log" || { cat "$scratch/tests.log"; fail "no one line on GoogleTest"; }
    ;;
  dynamic_link)
    configure -DVOLMO_STATIC=OFF
    compile --target volmo
    check_runs
    check_linked dynamic
    ;;
  static_libraries_missing)
    # A library directory searched first, whose libstdc++.a is empty and whose libstdc++.so is
    # the real one: a static link fails there, a dynamic one works.
    compiler=${CXX:-c++}
    shared=$("$compiler" -print-file-name=libstdc++.so)
    [ -f "$shared" ] || fail "no libstdc++.so beside $compiler"
    mkdir "$scratch/lib"
    ln -s "$shared" "$scratch/lib/libstdc++.so"
    ar rc "$scratch/lib/libstdc++.a"
    configure -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_EXE_LINKER_FLAGS="-L$scratch/lib"
    lines=$(grep -c "$fallback_line" "$scratch/configure.log" || true)
    [ "$lines" = 1 ] || { cat "$scratch/configure.log"; fail "configure said $lines times why"; }
    compile --target volmo
    check_runs
    check_linked dynamic
    ;;
  clang)
    compiler=$(command -v clang++ || command -v clang++-14 || true)
    [ -n "$compiler" ] || { echo "SKIPPED: no clang++"; exit 77; }
    configure -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS=-Werror
    compile
    ! grep -q 'warning:' "$scratch/build.log" || { cat "$scratch/build.log"; fail "warnings"; }
    check_runs
    ;;
  *) fail "no case $case" ;;
esac
echo "$case: volmo built and runs"
