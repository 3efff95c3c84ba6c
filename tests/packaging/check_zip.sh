#!/usr/bin/env bash
# Builds the Windows zip of a mingw-w64 build and checks it: exactly volmo.exe, README.txt,
# LICENSE.txt and THIRD-PARTY-NOTICES.txt (the notices of each runtime library linked in), every
# time in it the package's SOURCE_DATE_EPOCH (the PE header's too, never the link time); the
# texts have CR LF line ends (the readme in plain ASCII, which every Windows viewer and console
# shows alike, naming this version); its volmo.exe is stripped and prints the banner under Wine.
#   check_zip.sh WINDOWS_BUILD_DIR VERSION WINE WINEPREFIX
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
wine=$3
export WINEPREFIX=$4 WINEDEBUG=-all
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# 2001-09-09 01:46:40 UTC: no build happens then.
export SOURCE_DATE_EPOCH=1000000000
(cd "$build" && cpack -B "$scratch/out" >/dev/null)
zip=$scratch/out/volmo-$version-win64.zip
[ -f "$zip" ] || fail "no zip $zip"
files=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$files" = "LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt volmo.exe " ] || fail "the zip holds: $files"
times=$(unzip -Z -T "$zip" | awk '/^-/ { print $7 }' | sort -u)
[ "$times" = 20010909.014640 ] || fail "the zip's times: $times"
unzip -q "$zip" -d "$scratch/unpacked"
for text in "$scratch"/unpacked/*.txt; do
  awk '!/\r$/ { exit 1 }' "$text" && [ "$(tail -c 2 "$text" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "$(basename "$text") has a line without CR LF"
done
readme=$scratch/unpacked/README.txt
! LC_ALL=C grep -q '[^[:print:][:space:]]' "$readme" || fail "README.txt is not plain ASCII"
head -n 1 "$readme" | grep -q -F "Volmo $version for Windows" || fail "README.txt names no version"
# The notices of each runtime library linked into volmo.exe.
notices=$scratch/unpacked/THIRD-PARTY-NOTICES.txt
for line in "1. The mingw-w64 runtime" "2. winpthreads" \
  "3. The GCC runtime libraries: libstdc++, libgcc and libssp" \
  "Copyright (c) 2011-2016 the mingw-w64 project" "Copyright (c) 2010 Lockless Inc." \
  "GCC RUNTIME LIBRARY EXCEPTION" "Version 3.1, 31 March 2009"; do
  grep -qxF "$line"$'\r' "$notices" || fail "the notices have no line \"$line\""
done
# The COFF header, after the "PE\0\0" signature that e_lfanew (at 0x3C) points at: its time
# (binutils' strip writes SOURCE_DATE_EPOCH there), where the symbol table is and how many
# symbols it holds.
exe=$scratch/unpacked/volmo.exe
header=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
read -r stamp symbols count < <(od -An -tu4 -j$((header + 8)) -N12 "$exe")
[ "$stamp" = "$SOURCE_DATE_EPOCH" ] || fail "the PE header's time: $stamp"
[ "$symbols" = 0 ] && [ "$count" = 0 ] || fail "volmo.exe keeps $count symbols"
banner=$("$wine" "$scratch/unpacked/volmo.exe" | head -n 1) || true
[ "$banner" = $'Volmo Version 1, 0, 0, 2\r' ] || fail "banner under Wine: $banner"
echo "zip $(basename "$zip") checked"
