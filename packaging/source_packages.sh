#!/usr/bin/env bash
# Makes the source packages from which a distribution builds Volmo with its own tools, from the
# files git tracks (git archive; edits not yet committed are included, new files are not):
#   volmo-VERSION.tar.xz            the source tarball (git archive), which volmo.spec names
#   volmo.spec                      for rpmbuild -ba, with the tarball in its %{_sourcedir}
#   volmo_VERSION.orig.tar.xz       the same tarball, as Debian names it
#   volmo_VERSION-REV.debian.tar.xz packaging/debian/ as debian/
#   volmo_VERSION-REV.dsc           for dpkg-source -x, then dpkg-buildpackage
# It stops, with one line, when a changelog does not carry CMakeLists.txt's version.
#   packaging/source_packages.sh [OUT_DIR]    (default: dist-source/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-dist-source}" && cd "${1:-dist-source}" && pwd)
if ! version=$(packaging/check_versions.sh); then
  echo "$version"
  exit 1
fi

# The working tree's tracked files as a commit (git stash create makes one, and changes
# nothing), or HEAD when nothing is edited.
tree=$(git stash create)
tree=${tree:-HEAD}
tarball=$out/volmo-$version.tar.xz
git archive --format=tar --prefix="volmo-$version/" "$tree" | xz -9 -T1 > "$tarball"
cp packaging/rpm/volmo.spec "$out/"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$tarball" "$scratch/volmo_$version.orig.tar.xz"
tar -C "$scratch" -xJf "$tarball"
cp -R "$scratch/volmo-$version/packaging/debian" "$scratch/volmo-$version/debian"
(cd "$scratch" && dpkg-source -b "volmo-$version" >/dev/null)
rm -rf "$scratch/volmo-$version"
mv "$scratch"/volmo_* "$out/"
ls "$out"
