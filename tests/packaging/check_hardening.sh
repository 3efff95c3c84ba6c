#!/usr/bin/env bash
# Reads the executable of a build (volmo, or volmo.exe for Windows) and fails on any hardening
# property that it lacks (see cmake/hardening.cmake). hardening-check does not understand static
# executables, so the properties are read one by one, with the build's own binutils (its
# CMakeCache.txt names them):
#   ELF     a position-independent executable (type DYN) with no interpreter and no library,
#           GNU_RELRO, BIND_NOW, a stack segment without execute; on x86-64, code built for
#           control-flow protection (endbr64 landing pads).
#   PE      DYNAMIC_BASE with its relocations, HIGH_ENTROPY_VA, NX_COMPAT, no runtime DLL.
#   both    our own functions call __stack_chk_fail (the stack protector), and on Linux the
#           fortified __*_chk functions.
# The segment and header properties are read from a copy stripped as the packages strip it,
# which is what ships. The calls are read from the build tree's executable: the same code, with
# the symbols that name its functions. A static executable holds the C library's
# __stack_chk_fail and __*_chk whether or not our code calls them, so their mere presence in
# the symbol table proves nothing: what counts is a call from a function that our own objects
# define. -fstack-clash-protection leaves no marker in the executable; it is not checked.
#   check_hardening.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=()
fail() { failures+=("$*"); }

tool() {
  local path
  path=$(sed -n "s/^CMAKE_$1:FILEPATH=//p" "$build/CMakeCache.txt")
  [ -x "$path" ] || { echo "FAIL: $build names no usable CMAKE_$1"; exit 1; }
  echo "$path"
}
nm=$(tool NM)
objdump=$(tool OBJDUMP)
strip=$(tool STRIP)

if [ -f "$build/volmo.exe" ]; then
  executable=$build/volmo.exe
else
  executable=$build/volmo
fi
[ -f "$executable" ] || { echo "FAIL: no executable in $build"; exit 1; }
shipped=$scratch/$(basename "$executable")
"$strip" -o "$shipped" "$executable"

# The text symbols that our own objects define: the program's and the layer's libraries and the
# executable's own objects.
mapfile -t objects < <(find "$build" -maxdepth 1 -name 'libvolmo_*.a'
  find "$build/CMakeFiles/volmo.dir" -name '*.o' -o -name '*.obj')
"$nm" --defined-only "${objects[@]}" 2>/dev/null | awk '$2 ~ /^[Tt]$/ { print $3 }' |
  sort -u >"$scratch/ours"
[ -s "$scratch/ours" ] || { echo "FAIL: no objects of our own in $build"; exit 1; }

# calling PATTERN: how many of our functions call a function whose name matches PATTERN.
"$objdump" -d --no-show-raw-insn "$executable" >"$scratch/disassembly"
calling() {
  awk -v pattern="$1" '
    FILENAME == ARGV[1] { ours[$1] = 1; next }
    /^[0-9a-f]+ <.*>:$/ { function_name = substr($2, 2, length($2) - 3); next }
    (function_name in ours) && $0 ~ ("<" pattern "(@plt)?>") { callers[function_name] = 1 }
    END { n = 0; for (f in callers) n++; print n }' "$scratch/ours" "$scratch/disassembly"
}
protected=$(calling '__stack_chk_fail(_local)?')
[ "$protected" -gt 0 ] || fail "no function of ours calls __stack_chk_fail (stack protector)"

if [ "${executable##*.}" = exe ]; then
  headers=$("$objdump" -p "$shipped")
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -q "^[[:space:]]*$flag$" <<<"$headers" || fail "the PE header lacks $flag"
  done
  "$objdump" -h "$shipped" | grep -q ' \.reloc ' ||
    fail "no .reloc section: the image cannot be moved, whatever DYNAMIC_BASE says"
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
  runtime=$(grep -E '^lib(ssp|stdc\+\+|gcc|winpthread)' <<<"$dlls" || true)
  [ -z "$runtime" ] || fail "volmo.exe needs runtime DLLs: $runtime"
else
  readelf=(readelf -W)
  header=$("${readelf[@]}" -h "$shipped")
  segments=$("${readelf[@]}" -l "$shipped")
  dynamic=$("${readelf[@]}" -d "$shipped")
  machine=$(sed -n 's/^ *Machine: *//p' <<<"$header")
  grep -q '^ *Type: *DYN ' <<<"$header" ||
    fail "not position-independent: $(sed -n 's/^ *Type: *//p' <<<"$header")"
  ! grep -q '^ *INTERP ' <<<"$segments" || fail "it has an interpreter: not a static executable"
  ! grep -q '(NEEDED)' <<<"$dynamic" || fail "it needs shared libraries"
  grep -q '^ *GNU_RELRO ' <<<"$segments" || fail "no GNU_RELRO segment"
  grep -Eq '\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' <<<"$dynamic" ||
    fail "no BIND_NOW: relocations are not all resolved at start"
  stack=$(awk '$1 == "GNU_STACK" { print $7 }' <<<"$segments")
  [ "$stack" = RW ] || fail "the stack segment is '${stack:-missing}', not RW"

  fortified=$(calling '__[a-z0-9_]+_chk')
  [ "$fortified" -gt 0 ] || fail "no function of ours calls a fortified __*_chk function"

  if [ "$machine" = "Advanced Micro Devices X86-64" ]; then
    # Our objects are marked for IBT and SHSTK, and main begins at an endbr64 landing pad. The
    # linked executable cannot carry the IBT/SHSTK property note while the C library that a
    # static link takes (Debian's libc.a) is built without it: the linker drops the note.
    marked=$("${readelf[@]}" -n "${objects[@]}" 2>/dev/null | grep -c 'x86 feature: IBT, SHSTK' || true)
    [ "$marked" -gt 0 ] || fail "our objects are not built for IBT and SHSTK (-fcf-protection)"
    first=$(awk '/^[0-9a-f]+ <main>:$/ { getline; print $2; exit }' "$scratch/disassembly")
    [ "$first" = endbr64 ] || fail "main does not begin with endbr64, but '${first:-nothing}'"
    if "${readelf[@]}" -n "$shipped" | grep -q 'x86 feature: IBT, SHSTK'; then
      cet="; it has the IBT/SHSTK note"
    else
      cet="; no IBT/SHSTK note (the static C library lacks it)"
    fi
  fi
fi

if [ "${#failures[@]}" -gt 0 ]; then
  printf "FAIL: $(basename "$executable"): %s\n" "${failures[@]}"
  exit 1
fi
summary="$protected functions of ours with a stack protector"
[ -z "${fortified:-}" ] || summary+=", $fortified calling fortified functions"
summary+="${cet:-}"
echo "$(basename "$executable") in $build is hardened: $summary"
