#!/usr/bin/env bash
# The application manifest that volmo.exe carries, read back from the executable's resources
# (binutils' windres reads a PE file's resource section): one RT_MANIFEST resource, id 1, that
# runs Volmo with the caller's rights (asInvoker, so no elevation prompt and no installer
# detection), names Windows 7, 8, 8.1 and 10/11, takes long paths, and leaves the code page
# to the system (no activeCodePage).
#   check_app_manifest.sh WINDOWS_BUILD_DIR
set -euo pipefail
exe=$1/volmo.exe
fail() { echo "FAIL: $*"; exit 1; }
windres=$(command -v x86_64-w64-mingw32-windres) || fail "no x86_64-w64-mingw32-windres"

resources=$("$windres" -i "$exe" -O rc)
[ "$(grep -c '/\* RT_MANIFEST \*/' <<<"$resources")" = 1 ] || fail "not one manifest resource"
grep -q '^1 24 /\* RT_MANIFEST \*/' <<<"$resources" || fail "the manifest is not resource 1"
# The resource's text: windres writes it as quoted C strings, quotes doubled.
manifest=$(awk '/RT_MANIFEST/ { inside = 1; next } inside && /^END/ { exit }
  inside && /^ *"/ { sub(/^ *"/, ""); sub(/"$/, ""); gsub(/""/, "\""); sub(/\\n$/, ""); print }' \
  <<<"$resources")
expect() { grep -q -F -- "$1" <<<"$manifest" || fail "the manifest lacks $1"; }
expect '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
  1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  expect "<supportedOS Id=\"{$os}\"/>"
done
expect '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>'
! grep -q '<activeCodePage' <<<"$manifest" || fail "the manifest sets a code page"
echo "application manifest checked"
