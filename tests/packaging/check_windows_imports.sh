#!/usr/bin/env bash
# Reads the import table and the header of volmo.exe and fails when:
#   - it imports a library that Windows does not always take from System32 (any other is looked
#     for in the executable's folder first, where a planted copy would run inside Volmo);
#   - it imports a function that the table (windows_imports.txt) does not list with its oldest
#     Windows version, or one newer than the version that the header gives;
#   - the header's subsystem and OS versions are not 6.1, Windows 7 SP1's.
#   check_windows_imports.sh VOLMO_EXE TABLE
set -euo pipefail
exe=$1
table=$2
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
oldest_supported=6.1
# Known DLLs of Windows 7 and later (and ntdll, which every process has loaded): the loader
# takes them from System32 alone.
system32_only=" advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll
  rpcrt4.dll sechost.dll shell32.dll user32.dll ws2_32.dll "
failures=()
fail() { failures+=("$*"); }

headers=$("$objdump" -p "$exe")
for field in MajorSubsystemVersion MinorSubsystemVersion MajorOSystemVersion MinorOSystemVersion; do
  value=$(awk -v f="$field" '$1 == f {print $2}' <<<"$headers")
  want=${oldest_supported%%.*}
  [[ $field == Minor* ]] && want=${oldest_supported#*.}
  [ "$value" = "$want" ] || fail "$field is ${value:-missing}, not $want"
done

# "DLL function" for each import, from the import tables' listings.
imports=$(awk '/DLL Name:/ {dll = $3} /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ {print dll, $3}' \
  <<<"$headers" | sort -u)
[ -n "$imports" ] || fail "no imports read from $exe"
newer() { [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -1)" != "$2" ]; }
while read -r dll function; do
  lower=$(tr 'A-Z' 'a-z' <<<"$dll")
  [[ $system32_only == *" $lower "* ]] || fail "$dll ($function) is not one of the known DLLs"
  version=$(awk -v d="$dll" -v f="$function" '$1 == d && $2 == f {print $3}' "$table")
  if [ -z "$version" ]; then
    fail "$dll $function is not in $(basename "$table"): look up its oldest Windows and add it"
  elif newer "$version" "$oldest_supported"; then
    fail "$dll $function needs Windows $version, newer than $oldest_supported"
  fi
done <<<"$imports"

if [ "${#failures[@]}" -gt 0 ]; then
  printf 'FAIL: %s\n' "${failures[@]}"
  exit 1
fi
echo "ok: $(wc -l <<<"$imports") imports from $(cut -d' ' -f1 <<<"$imports" | sort -u |
  tr '\n' ' ')all in System32's known DLLs, none newer than Windows $oldest_supported"
