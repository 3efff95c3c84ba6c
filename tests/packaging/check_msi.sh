#!/usr/bin/env bash
# Builds the MSI of a mingw-w64 build and checks it, then installs it under Wine's msiexec in a
# fresh prefix of its own, as an administrator deploys it:
# - it holds exactly the zip's files, installs them into Program Files\Volmo and adds that
#   folder to the system PATH, so that a new cmd finds volmo; uninstalling leaves no file, no
#   PATH entry and no uninstall entry;
# - its version follows ours in three fields, and the ProductCode changes with the version
#   while the UpgradeCode stays;
# - a package of a lower version (with a file of its own) is replaced by a major upgrade: its
#   file goes, one product stays registered, and installing it again is refused.
#   check_msi.sh WINDOWS_BUILD_DIR VERSION WINE WINESERVER
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
wine=$3
wineserver=$4
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
prefix=$scratch/prefix
wine_prefix() {
  cmake -DWINE="$wine" -DWINESERVER="$wineserver" -DPREFIX="$prefix" -DACTION="$1" \
    -P "$source/tests/e2e/wine_prefix.cmake" >/dev/null
}
trap 'wine_prefix remove; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export SOURCE_DATE_EPOCH=1000000000
(cd "$build" && cpack -B "$scratch/out" >/dev/null)
msi=$scratch/out/volmo-$version-win64.msi
zip=$scratch/out/volmo-$version-win64.zip
[ -f "$msi" ] || fail "no MSI $msi"
echo "MSI $(basename "$msi"): $(stat -c %s "$msi") bytes"

# property MSI NAME: a value of the Property table.
property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v name="$2" '$1 == name { print $2 }'; }

# The same files as the zip, each under its own name (a short name beside a long one).
zip_files=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
msi_files=$(msiextract -l "$msi" | sed 's#^Volmo/##' | sort | tr '\n' ' ')
[ "$msi_files" = "$zip_files" ] || fail "the MSI holds $msi_files, the zip $zip_files"
long=$(msiinfo export "$msi" File | tail -n +4 | cut -f3 | grep -v '|' |
  grep -v -E '^[A-Za-z0-9_-]{1,8}(\.[A-Za-z0-9_-]{1,3})?$' || true)
[ -z "$long" ] || fail "long names without a short name: $long"
msiinfo export "$msi" Environment | grep -q $'^PATH\t=-\\*PATH\t\\[~\\];\\[INSTALLDIR\\]\tvolmo_exe' ||
  fail "no PATH entry: $(msiinfo export "$msi" Environment)"

# Version mapping: MAJOR.MINOR.(PATCH * 1000 + TWEAK), and versions beyond it refused.
printf '%s\n' "include($source/packaging/windows/msi_package.cmake)" \
  'volmo_msi_product_version(${V} out)' 'message("${out}")' >"$scratch/map.cmake"
while read -r ours theirs; do
  got=$(cmake -DV="$ours" -P "$scratch/map.cmake" 2>&1) || got=refused
  [ "$got" = "$theirs" ] || fail "version $ours maps to $got, not $theirs"
done <<'EOF'
1.0.0.2 1.0.2
1.0.0.3 1.0.3
1.0.1.0 1.0.1000
255.255.64.999 255.255.64999
1.0.65.0 refused
1.0.0.1000 refused
256.0.0.0 refused
1.0.0 refused
EOF
msi_version=$(property "$msi" ProductVersion)
code=$(property "$msi" ProductCode)
upgrade_code=$(property "$msi" UpgradeCode)

# The lower version: the zip's files and one of its own, as version 1.0.0.1.
unzip -q "$zip" -d "$scratch/old"
printf 'left by the old version\r\n' >"$scratch/old/OLD.txt"
cmake -DFOLDER="$scratch/old" -DVERSION=1.0.0.1 -DMSI="$scratch/old.msi" \
  -P "$source/packaging/windows/msi_package.cmake"
old_code=$(property "$scratch/old.msi" ProductCode)
[ "$old_code" != "$code" ] || fail "the ProductCode does not change with the version"
[ "$(property "$scratch/old.msi" UpgradeCode)" = "$upgrade_code" ] || fail "the UpgradeCode changed"
cp "$msi" "$scratch/new.msi"

wine_prefix make
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
folder="$prefix/drive_c/Program Files/Volmo"
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# msiexec ARGUMENTS...: its status, the MSI named relative to the scratch folder.
msiexec() { (cd "$scratch" && "$wine" msiexec "$@" /qn >/dev/null 2>&1) && echo 0 || echo $?; }
# system_path: the system PATH, one entry a line.
system_path() {
  "$wine" reg query "$environment" /v PATH | tr -d '\r' |
    sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p' | tr ';' '\n'
}
# products: the uninstall entries named Volmo, as "KEY VERSION".
products() {
  "$wine" reg query "$uninstall" | tr -d '\r' | grep '\\{' | while read -r key; do
    "$wine" reg query "$key" | tr -d '\r' | grep -q 'DisplayName *REG_SZ *Volmo$' || continue
    echo "${key##*\\} $("$wine" reg query "$key" /v DisplayVersion | tr -d '\r' |
      sed -n 's/^ *DisplayVersion *REG_SZ *//p')"
  done
}
# found_by_cmd: the first line of what a new cmd runs for "volmo", in the scratch folder,
# which holds none.
found_by_cmd() {
  (cd "$scratch" && "$wine" cmd /c volmo 2>&1 | head -n 1 | tr -d '\r') || true
}
# The PATH's entries but the empty ones, and what they must be with Volmo installed: Wine's
# msiexec takes the folder out of the PATH on uninstall but leaves its ";", so that after an
# upgrade the PATH holds an empty entry, where Wine's cmd (not Windows') ends its search.
entries() { system_path | grep -v '^$' || true; }
before=$(entries)
installed=$(printf '%s\nC:\\Program Files\\Volmo\\' "$before")

# installed_as_zip: the zip's files in the folder, the only product registered is this MSI's
# (with its publisher, help link and install location), and its folder is in the PATH, once.
installed_as_zip() {
  for file in $zip_files; do
    cmp -s "$folder/$file" <(unzip -p "$zip" "$file") || fail "$file installed is not the zip's"
  done
  [ "$(ls "$folder" | tr '\n' ' ')" = "$zip_files" ] || fail "installed: $(ls "$folder")"
  [ "$(products)" = "$code $msi_version" ] || fail "registered: $(products)"
  [ "$(entries)" = "$installed" ] || fail "PATH: $(system_path | tr '\n' ';')"
  local entry
  entry=$("$wine" reg query "$uninstall\\$code" | tr -d '\r')
  for value in 'Publisher *REG_SZ *The Volmo authors' 'HelpLink *REG_SZ *https://example.org/volmo' \
    'InstallLocation *REG_SZ *C:\\Program Files\\Volmo\\'; do
    grep -q -x " *$value" <<<"$entry" || fail "the uninstall entry lacks $value: $entry"
  done
}
# removed: no file, no PATH entry, no uninstall entry left.
removed() {
  [ ! -e "$folder" ] || fail "the uninstall left $(ls -A "$folder")"
  [ "$(entries)" = "$before" ] || fail "the uninstall left the PATH $(system_path | tr '\n' ';')"
  [ -z "$(products)" ] || fail "still registered: $(products)"
}

status=$(msiexec /i new.msi)
echo "install $version: msiexec status $status; files: $(ls "$folder" | tr '\n' ' ');" \
  "registered: $(products | tr '\n' ' ')"
[ "$status" = 0 ] || fail "the install failed"
installed_as_zip
banner=$(found_by_cmd)
echo "a new cmd, volmo: $banner"
[ "$banner" = "Volmo Version 1, 0, 0, 2" ] || fail "a new cmd does not find volmo: $banner"
status=$(msiexec /x new.msi)
echo "uninstall: msiexec status $status; PATH: $(system_path | tr '\n' ';')"
[ "$status" = 0 ] || fail "the uninstall failed"
removed

status=$(msiexec /i old.msi)
echo "install 1.0.0.1: msiexec status $status; files: $(ls "$folder" | tr '\n' ' ')"
[ "$status" = 0 ] && [ -f "$folder/OLD.txt" ] || fail "the lower version did not install"
status=$(msiexec /i new.msi)
echo "upgrade to $version: msiexec status $status; files: $(ls "$folder" | tr '\n' ' ');" \
  "registered: $(products | tr '\n' ' '); PATH: $(system_path | tr '\n' ';')"
[ "$status" = 0 ] || fail "the upgrade failed"
installed_as_zip

status=$(msiexec /i old.msi)
echo "install 1.0.0.1 over $version: msiexec status $status; registered: $(products | tr '\n' ' ')"
[ "$status" != 0 ] || fail "the lower version installed over the higher one"
installed_as_zip

status=$(msiexec /x new.msi)
echo "uninstall: msiexec status $status; PATH: $(system_path | tr '\n' ';')"
[ "$status" = 0 ] || fail "the uninstall failed"
removed
echo "MSI installed, upgraded and removed under Wine"
