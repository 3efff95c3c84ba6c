#!/usr/bin/env bash
# Builds the release packages of this tree and writes them to dist/ with their checksums:
#   volmo_VERSION_amd64.deb    Linux x86-64 (always)
#   volmo_VERSION_arm64.deb    Linux arm64 (g++-aarch64-linux-gnu and qemu-user)
#   volmo-VERSION-1.x86_64.rpm, volmo-VERSION-1.aarch64.rpm
#                              the same as RPMs (rpm's rpmbuild)
#   volmo-VERSION-win64.zip    Windows x86-64 (g++-mingw-w64-x86-64-posix and zip)
#   SHA256SUMS                 for sha256sum -c
# It builds what the machine has the tools for and says plainly what it skips. Each build is
# made afresh in build-release/, executables and packages only (no tests). Every timestamp in
# the packages is SOURCE_DATE_EPOCH: the environment's, else the last commit's (see
# packaging/cpack_project.cmake), so that two runs on one commit give the same bytes.
#   packaging/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# CPack gives the .deb's own members the modes of its temporary files: fix them, as
# dpkg-buildpackage does.
umask 022
jobs=$(nproc 2>/dev/null || echo 2)
have() { command -v "$1" >/dev/null 2>&1; }

rm -rf dist build-release
mkdir -p dist

# release PRESET NAME: configures and builds the preset's executable in build-release/NAME and
# puts its package in dist/.
release() {
  local dir=build-release/$2
  echo "== $2"
  cmake --preset "$1" -B "$dir" -DVOLMO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
  (cd "$dir" && cpack -B "$PWD/packages" >/dev/null)
  find "$dir/packages" -maxdepth 1 \( -name '*.deb' -o -name '*.rpm' -o -name '*.zip' \) \
    -exec cp {} dist/ \;
}

have rpmbuild || echo "SKIPPED: the RPMs (needs rpmbuild: rpm)"
release linux linux
if have aarch64-linux-gnu-g++ && have qemu-aarch64; then
  release linux-arm64 arm64
else
  echo "SKIPPED: the arm64 package (needs g++-aarch64-linux-gnu and qemu-user)"
fi
if (have x86_64-w64-mingw32-g++-posix || have x86_64-w64-mingw32-g++) && have zip; then
  release windows-mingw windows
else
  echo "SKIPPED: the Windows zip (needs g++-mingw-w64-x86-64-posix and zip)"
fi

cd dist
shopt -s nullglob
packages=(*.deb *.rpm *.zip)
sha256sum -- "${packages[@]}" > SHA256SUMS
echo "== dist/"
cat SHA256SUMS
