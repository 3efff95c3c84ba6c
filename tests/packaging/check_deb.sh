#!/usr/bin/env bash
# Builds the Debian package of a Linux build and checks it: its fields, files and times, the
# source packages it was built using and their licences in its copyright file, that lintian
# reports nothing but the overrides, that its changelog names its version, and that
# the stripped volmo it installs into a scratch root runs (under RUNNER, for another
# processor's build). Checks cmake --install the same way.
#   check_deb.sh BUILD_DIR VERSION ARCHITECTURE [RUNNER]
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
architecture=$3
runner=("${@:4}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# 2001-09-09 01:46:40 UTC: every time in the package is this one, whenever it is built.
export SOURCE_DATE_EPOCH=1000000000
(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$scratch/out/volmo_${version}_${architecture}.deb
[ -f "$deb" ] || fail "no package $deb"
[ "$(dpkg-deb -f "$deb" Package)" = volmo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] || fail "architecture"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "section"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
[ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "a static executable depends on nothing"

# The static executable holds code of the C library and of GCC's runtime libraries: the package
# names their source packages, as installed here, and its copyright file their licences.
built_using=$(dpkg-deb -f "$deb" Built-Using)
installed_sources=$(dpkg-query -W -f='${source:Package} (= ${source:Version})\n' | sort -u)
case $architecture in
  "$(dpkg --print-architecture)") pattern='^glibc \(= [^)]+\), gcc-[0-9]+ \(= [^)]+\)$' ;;
  *) pattern='^cross-toolchain-base \(= [^)]+\), gcc-[0-9]+-cross \(= [^)]+\)$' ;;
esac
grep -Eq "$pattern" <<<"$built_using" || fail "Built-Using: $built_using"
while read -r source; do
  grep -qxF "$source" <<<"$installed_sources" || fail "Built-Using names $source, not installed"
done < <(sed 's/, /\n/g' <<<"$built_using")

# Exactly these files, with these modes.
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort)
expected="-rw-r--r-- ./usr/share/bash-completion/completions/volmo
-rw-r--r-- ./usr/share/doc/volmo/changelog.gz
-rw-r--r-- ./usr/share/doc/volmo/copyright
-rw-r--r-- ./usr/share/fish/vendor_completions.d/volmo.fish
-rw-r--r-- ./usr/share/lintian/overrides/volmo
-rw-r--r-- ./usr/share/man/man1/volmo.1.gz
-rw-r--r-- ./usr/share/zsh/vendor-completions/_volmo
-rwxr-xr-x ./usr/bin/volmo"
[ "$files" = "$(sort <<<"$expected")" ] || fail "the package holds:"$'\n'"$files"

times=$(TZ=UTC0 dpkg-deb --contents "$deb" | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "2001-09-09 01:46" ] || fail "the package's times: $times"

# lintian (Debian's package checker) has nothing to say; shown its overrides, it names only the
# static link's and the first changelog entry's.
if command -v lintian >/dev/null; then
  # lintian leaves scratch files of its own in TMPDIR: keep them in ours, removed at exit.
  export TMPDIR=$scratch
  report=$(lintian --fail-on error,warning "$deb" 2>/dev/null) || fail "lintian:"$'\n'"$report"
  [ -z "$report" ] || fail "lintian:"$'\n'"$report"
  overrides=$(lintian --show-overrides "$deb" 2>/dev/null | grep -v '^N:' || true)
  [ "$overrides" = "O: volmo: initial-upload-closes-no-bugs [usr/share/doc/volmo/changelog.gz:1]
O: volmo: shared-library-lacks-prerequisites [usr/bin/volmo]" ] ||
    fail "lintian overrides:"$'\n'"$overrides"
else
  echo "SKIPPED: lintian (not installed)"
fi

dpkg -x "$deb" "$scratch/root"
doc=$scratch/root/usr/share/doc/volmo
[[ "$(zcat "$doc/changelog.gz" | head -n 1)" == "volmo ($version-"*") unstable; urgency=medium" ]] ||
  fail "the changelog's latest entry is not $version: $(zcat "$doc/changelog.gz" | head -n 1)"
for line in "License: Expat" "Files: usr/bin/volmo" \
  "License: Expat and LGPL-2.1+ and GPL-3+ with GCC-3.1 exception" "License: LGPL-2.1+" \
  "License: GPL-3+ with GCC-3.1 exception" " GCC RUNTIME LIBRARY EXCEPTION"; do
  grep -qxF "$line" "$doc/copyright" || fail "the copyright file has no line \"$line\""
done
grep -qF "$built_using" <(tr -d '\n' < "$doc/copyright") ||
  fail "the copyright file does not name the source packages $built_using"
zcat "$scratch/root/usr/share/man/man1/volmo.1.gz" | cmp -s - "$(dirname "$0")/../../man/volmo.1" ||
  fail "the compressed manual page is not man/volmo.1"

# The stripped executable keeps its version block, and runs.
banner=$("${runner[@]}" "$scratch/root/usr/bin/volmo" | head -n 1) || true
[ "$banner" = "Volmo Version ${version//./, }" ] || fail "the installed volmo's banner: $banner"
listing=$("${runner[@]}" "$scratch/root/usr/bin/volmo" -l) || fail "the installed volmo -l failed"
grep -q $'\tvolmo$' <<<"$listing" || fail "the installed volmo does not list itself"

# cmake --install puts the same files under the prefix, but for the lintian override.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
installed=$(cd "$scratch/prefix" && find . -type f | sort)
expected_installed=$(sed -e 's/^[^ ]* \.\/usr/./' -e '/lintian/d' <<<"$expected" | sort)
[ "$installed" = "$expected_installed" ] || fail "cmake --install gave:"$'\n'"$installed"
echo "package $(basename "$deb") checked"
