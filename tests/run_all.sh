#!/usr/bin/env bash
# Builds Volmo and runs every test. The Linux build's unit, layer and end-to-end tests, its
# packaging and completion tests and the reproducible release always run. When the tools are
# here, so do: the same suite under AddressSanitizer and UndefinedBehaviorSanitizer (any C++
# compiler that has them); the fuzz targets for VOLMO_FUZZ_SECONDS each, 10 by default (clang
# with libFuzzer); the Windows build, whose unit tests run as Windows programs under Wine and
# whose volmo.exe the end-to-end tests run there too (mingw-w64 and wine64); and the arm64 build, whose volmo they run under qemu-aarch64
# (g++-aarch64-linux-gnu and qemu-user). It says plainly what it skips.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

have() { command -v "$1" >/dev/null 2>&1 || [ -x "/usr/lib/wine/$1" ]; }

windows_dir=""
if ! have x86_64-w64-mingw32-g++-posix && ! have x86_64-w64-mingw32-g++; then
  echo "SKIPPED: the Windows half (no mingw-w64 cross compiler: g++-mingw-w64-x86-64-posix)"
else
  echo "== Windows cross build"
  cmake --preset windows-mingw
  cmake --build --preset windows-mingw -j"$jobs"
  if have wine64 || have wine; then
    windows_dir="$PWD/build-windows"
    echo "== Windows unit tests under Wine"
    ctest --test-dir build-windows -j"$jobs" --output-on-failure --timeout 600
  else
    echo "SKIPPED: the Windows tests under Wine (no wine64); volmo.exe was built, not run"
  fi
fi

arm64_dir=""
if ! have aarch64-linux-gnu-g++ || ! have qemu-aarch64; then
  echo "SKIPPED: the arm64 half (needs g++-aarch64-linux-gnu and qemu-user)"
else
  echo "== arm64 cross build"
  cmake --preset linux-arm64
  cmake --build --preset linux-arm64 -j"$jobs"
  arm64_dir="$PWD/build-arm64"
fi

echo "== Sanitizer build and tests"
cmake --preset asan -DVOLMO_WINDOWS_BUILD_DIR= -DVOLMO_ARM64_BUILD_DIR=
cmake --build --preset asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 600

clangxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -n "$clangxx" ] && [ -f "$("$clangxx" --print-runtime-dir)/libclang_rt.fuzzer-x86_64.a" ]; then
  echo "== Fuzz targets"
  # The same compiler every time: the preset's bare "clang++" against the path cached by an
  # earlier run would make CMake drop the cache, the preset's VOLMO_FUZZ with it.
  cmake --preset fuzz -DCMAKE_CXX_COMPILER="$clangxx"
  cmake --build --preset fuzz -j"$jobs" --target fuzz_dispatch fuzz_text fuzz_version
  tests/fuzz/run_fuzzers.sh build-fuzz "${VOLMO_FUZZ_SECONDS:-10}"
else
  echo "SKIPPED: the fuzz targets (no clang with libFuzzer: clang-14 libclang-rt-14-dev)"
fi

echo "== Linux build"
# The tests are asked for here: a plain build (the quick start's, perhaps in this very directory)
# makes the program alone.
cmake -S . -B build -DVOLMO_BUILD_TESTS=ON -DVOLMO_WINDOWS_BUILD_DIR="$windows_dir" \
  -DVOLMO_ARM64_BUILD_DIR="$arm64_dir"
cmake --build build -j"$jobs"

echo "== Tests"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 600
