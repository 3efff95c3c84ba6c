#!/usr/bin/env bash
# The winget and Scoop manifests that the release writes from its SHA256SUMS: every field each
# format requires, one package identity and version across winget's three files, each
# package's address under the download setting and its SHA-256 as SHA256SUMS gives it, the
# MSI's ProductCode as the MSI has it, and Scoop's JSON parses.
#   check_store_manifests.sh WINDOWS_BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export SOURCE_DATE_EPOCH=1000000000
(cd "$build" && cpack -B "$scratch/out" >/dev/null)
dist=$scratch/dist
mkdir "$dist"
zip=volmo-$version-win64.zip
msi=volmo-$version-win64.msi
cp "$scratch/out/$zip" "$scratch/out/$msi" "$dist/"
(cd "$dist" && sha256sum -- "$zip" "$msi" >SHA256SUMS)
url="https://downloads.example.net/volmo/$version"
cmake -DDIST="$dist" -DVERSION="$version" -DURL="$url" \
  -P "$source/packaging/windows/store_manifests.cmake"
sum() { awk -v name="$1" '$2 == name { print $1 }' "$dist/SHA256SUMS"; }
upper() { tr a-f A-F; }

# winget: the top-level fields, "Key: value" at the start of a line.
field() { sed -n "s/^$2: //p" "$dist/$1"; }
for manifest in Volmo.Volmo.yaml Volmo.Volmo.locale.en-US.yaml Volmo.Volmo.installer.yaml; do
  [ -f "$dist/$manifest" ] || fail "no $manifest"
  ! grep -q $'\t' "$dist/$manifest" || fail "$manifest: a tab (YAML indents with spaces)"
  [ "$(field $manifest PackageIdentifier)" = Volmo.Volmo ] || fail "$manifest: identifier"
  [ "$(field $manifest PackageVersion)" = "$version" ] || fail "$manifest: version"
  [ "$(field $manifest ManifestVersion)" = 1.6.0 ] || fail "$manifest: manifest version"
done
while read -r manifest key value; do
  got=$(field "$manifest" "$key")
  [ -n "$got" ] || fail "$manifest has no $key"
  [ "$value" = "*" ] || [ "$got" = "$value" ] || fail "$manifest: $key is $got, not $value"
done <<'EOF'
Volmo.Volmo.yaml DefaultLocale en-US
Volmo.Volmo.yaml ManifestType version
Volmo.Volmo.locale.en-US.yaml PackageLocale en-US
Volmo.Volmo.locale.en-US.yaml Publisher *
Volmo.Volmo.locale.en-US.yaml PackageName Volmo
Volmo.Volmo.locale.en-US.yaml License MIT
Volmo.Volmo.locale.en-US.yaml ShortDescription *
Volmo.Volmo.locale.en-US.yaml ManifestType defaultLocale
Volmo.Volmo.installer.yaml ManifestType installer
EOF
grep -q -x -- '  - volmo' "$dist/Volmo.Volmo.installer.yaml" || fail "no volmo command"

# The installers: one entry per package, each with its type, address and SHA-256.
installers=$(awk '
  /^Installers:/ { inside = 1; next }
  inside && /^[^ ]/ { inside = 0 }
  inside && /^  - / { n++ }
  inside && /^ +(- )?[A-Za-z0-9]+: / { line = $0; sub(/^ +(- )?/, "", line)
    key = line; sub(/:.*/, "", key); value = line; sub(/^[A-Za-z0-9]+: /, "", value)
    print n, key, value }' "$dist/Volmo.Volmo.installer.yaml")
# installer N KEY: the first value of KEY in installer N.
installer() {
  echo "$installers" | awk -v n="$1" -v key="$2" '$1 == n && $2 == key { print $3; exit }'
}
[ "$(installer 1 InstallerType) $(installer 2 InstallerType)" = "msi zip" ] ||
  fail "installers: $installers"
for n in 1 2; do
  [ "$(installer $n Architecture)" = x64 ] || fail "installer $n: architecture"
done
[ "$(installer 1 InstallerUrl)" = "$url/$msi" ] || fail "MSI address: $(installer 1 InstallerUrl)"
[ "$(installer 1 InstallerSha256)" = "$(sum "$msi" | upper)" ] || fail "MSI SHA-256"
code=$(msiinfo export "$dist/$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }')
[ "$(installer 1 ProductCode)" = "'$code'" ] || fail "ProductCode $(installer 1 ProductCode)"
# What Windows lists as installed: the MSI's own three-field version.
shown=$(msiinfo export "$dist/$msi" Property | tr -d '\r' |
  awk -F'\t' '$1 == "ProductVersion" { print $2 }')
[ "$(installer 1 DisplayVersion)" = "$shown" ] || fail "DisplayVersion is not $shown"
[ "$(installer 1 Scope)" = machine ] || fail "MSI scope"
[ "$(installer 2 InstallerUrl)" = "$url/$zip" ] || fail "zip address: $(installer 2 InstallerUrl)"
[ "$(installer 2 InstallerSha256)" = "$(sum "$zip" | upper)" ] || fail "zip SHA-256"
[ "$(installer 2 NestedInstallerType)" = portable ] || fail "zip: not portable"
[ "$(installer 2 RelativeFilePath) $(installer 2 PortableCommandAlias)" = "volmo.exe volmo" ] ||
  fail "zip: the nested executable"

# Scoop: JSON that parses, with the fields it requires.
cat >"$scratch/scoop.cmake" <<'EOF'
file(READ "${MANIFEST}" json)
foreach(path version homepage license "architecture;64bit;url" "architecture;64bit;hash" bin)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${path})
  if(error OR value STREQUAL "")
    message(FATAL_ERROR "volmo.json: ${path}: ${error}")
  endif()
  message("${path}=${value}")
endforeach()
EOF
scoop=$(cmake -DMANIFEST="$dist/volmo.json" -P "$scratch/scoop.cmake" 2>&1) ||
  fail "volmo.json: $scoop"
expected="version=$version
homepage=https://example.org/volmo
license=MIT
architecture;64bit;url=$url/$zip
architecture;64bit;hash=$(sum "$zip")
bin=volmo.exe"
[ "$scoop" = "$expected" ] || fail "volmo.json holds $scoop"
echo "winget and Scoop manifests checked"
