#!/usr/bin/env bash
# Two release builds of the same tree give the same bytes: the executables (with their symbols),
# both .deb files, both RPMs, the zip, the MSI, the winget and Scoop manifests and SHA256SUMS. The tree's tracked files, edits included, are copied
# twice (with new files not yet added), to directories of different depths; the second copy has other file times, and is built
# under another umask and time zone. Where the bytes differ, it shows where. It also checks
# that the release made every package this machine can build, and that sha256sum -c passes.
#   check_reproducible.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
have() { command -v "$1" >/dev/null 2>&1; }

# Both builds take their timestamps from the last commit (the copies have no history).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null); then
  export SOURCE_DATE_EPOCH=$epoch
fi

# copy_tree DESTINATION: the files git tracks or would (not those it ignores), as they are in
# the working tree (without git, all
# but the build trees and dist/).
copy_tree() {
  mkdir -p "$1"
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
      [ -e "$file" ] && printf '%s\0' "$file"
    done | tar --null -T - -cf -) | tar -C "$1" -xf -
  else
    tar -C "$source" --exclude='./build*' --exclude=./dist -cf - . | tar -C "$1" -xf -
  fi
}

first=$scratch/a
second=$scratch/second/copy/of/the/tree
copy_tree "$first"
copy_tree "$second"
find "$second" -exec touch -h -d '2001-02-03 04:05:06' {} +

echo "== first build, in $first"
(cd "$first" && umask 022 && packaging/release.sh >/dev/null)
echo "== second build, in $second"
(cd "$second" && umask 002 && TZ=Pacific/Auckland packaging/release.sh >/dev/null)

# The release holds what this machine can build, and its checksums pass.
version=$(dpkg-deb -f "$first"/dist/volmo_*_amd64.deb Version) || fail "no amd64 package"
expected=("volmo_${version}_amd64.deb" SHA256SUMS)
if have rpmbuild; then expected+=("volmo-${version}-1.$(uname -m).rpm"); fi
if have aarch64-linux-gnu-g++ && have qemu-aarch64; then
  expected+=("volmo_${version}_arm64.deb")
  if have rpmbuild; then expected+=("volmo-${version}-1.aarch64.rpm"); fi
fi
if (have x86_64-w64-mingw32-g++-posix || have x86_64-w64-mingw32-g++) && have zip; then
  expected+=("volmo-${version}-win64.zip" Volmo.Volmo.yaml Volmo.Volmo.locale.en-US.yaml
    Volmo.Volmo.installer.yaml volmo.json)
  if have wixl && have msibuild; then expected+=("volmo-${version}-win64.msi"); fi
fi
[ "$(ls "$first/dist" | sort)" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
  fail "dist/ holds $(ls "$first/dist" | tr '\n' ' '), not ${expected[*]}"
(cd "$first/dist" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c"

# A package's table of contents, to show which member differs.
contents() {
  case $1 in
    *.deb) dpkg-deb -I "$1" && dpkg-deb -c "$1" ;;
    *.rpm) rpm -qpilv --changelog "$1" && rpm -qp --qf '%{BUILDHOST} %{BUILDTIME}\n' "$1" ;;
    *.zip) zipinfo -v "$1" ;;
    *.msi) msiinfo suminfo "$1" && msiinfo tables "$1" && msiextract -l "$1" ;;
  esac
}

cd "$first"
differ=0
for file in dist/* build-release/*/volmo build-release/*/volmo.exe; do
  [ -e "$file" ] || continue
  if ! cmp -s "$file" "$second/$file"; then
    differ=1
    echo "DIFFERS: $file (offset, then the differing bytes in octal)"
    cmp -l "$file" "$second/$file" | head -n 20 || true
    diff <(contents "$file" 2>&1) <(contents "$second/$file" 2>&1) | head -n 40 || true
  else
    echo "same bytes: $file"
  fi
done
[ "$differ" = 0 ] || fail "the two builds differ"
echo "the two builds are byte-identical"
