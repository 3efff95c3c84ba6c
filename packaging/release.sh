#!/usr/bin/env bash
# Builds the release packages of this tree and writes them to dist/ with their checksums:
#   volmo_VERSION_amd64.deb    Linux x86-64 (always)
#   volmo_VERSION_arm64.deb    Linux arm64 (g++-aarch64-linux-gnu and qemu-user)
#   volmo-VERSION-1.x86_64.rpm, volmo-VERSION-1.aarch64.rpm
#                              the same as RPMs (rpm's rpmbuild)
#   volmo-VERSION-win64.zip    Windows x86-64 (g++-mingw-w64-x86-64-posix and zip)
#   volmo-VERSION-win64.msi    the same files as a Windows Installer package (wixl, msitools)
#   Volmo.Volmo*.yaml, volmo.json
#                              winget's and Scoop's manifests of the zip and the MSI
#   SHA256SUMS                 for sha256sum -c
# The manifests give each package's address as VOLMO_DOWNLOAD_URL/FILE: set VOLMO_DOWNLOAD_URL
# to the folder where the release is published (the default is a placeholder). With
# VOLMO_SIGN_CERT and VOLMO_SIGN_KEY set, volmo.exe and the MSI are signed (see
# packaging/windows/sign.cmake).
# It builds what the machine has the tools for and says plainly what it skips; its last line
# says what it built and what it skipped, or "FAILED: <package>" (status 1, no SHA256SUMS) when
# a build fails. It builds nothing when a changelog's newest entry is not the version of
# CMakeLists.txt, and says so in its one line (packaging/check_versions.sh). Each build is made afresh in build-release/, executables and packages only (no
# tests). Every timestamp in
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

# The changelogs must name the version that the packages will carry (check_versions.sh).
if ! packaging/check_versions.sh >/dev/null; then
  packaging/check_versions.sh || true
  exit 1
fi

rm -rf dist build-release
mkdir -p dist

# release PRESET NAME: configures and builds the preset's executable in build-release/NAME and
# puts its package in dist/; fails at the first step that fails.
release() {
  local dir=build-release/$2
  echo "== $2"
  cmake --preset "$1" -B "$dir" -DVOLMO_BUILD_TESTS=OFF -DVOLMO_STATIC=ON >/dev/null &&
    cmake --build "$dir" -j"$jobs" >/dev/null &&
    (cd "$dir" && cpack -B "$PWD/packages" >/dev/null) &&
    find "$dir/packages" -maxdepth 1 \( -name '*.deb' -o -name '*.rpm' -o -name '*.zip' \
      -o -name '*.msi' \) \
      -exec cp {} dist/ \;
}

# package WHAT PRESET NAME [TOOLS...]: builds one package (release PRESET NAME) when the machine
# has each of the TOOLS ("a|b": either one), and records it as built or skipped. A failed build
# ends the release at once with "FAILED: WHAT" and no SHA256SUMS.
built=() skipped=()
package() {
  local what=$1 preset=$2 name=$3 tools tool
  shift 3
  for tools in "$@"; do
    for tool in ${tools//|/ }; do have "$tool" && continue 2; done
    echo "SKIPPED: $what (needs ${tools//|/ or })"
    skipped+=("$what")
    return 0
  done
  if ! release "$preset" "$name"; then
    rm -f dist/SHA256SUMS
    echo "FAILED: $what"
    exit 1
  fi
  built+=("$what")
}
# joined TEXT...: the texts joined by ", ", or "nothing".
joined() {
  [ $# -gt 0 ] || { echo nothing; return; }
  local text=$1
  shift
  local next
  for next in "$@"; do text+=", $next"; done
  echo "$text"
}

# The Linux builds make their RPM beside the .deb where rpmbuild is at hand.
linux_packages=".deb and RPM"
if ! have rpmbuild; then
  echo "SKIPPED: the RPMs (needs rpmbuild: rpm)"
  skipped+=("the RPMs")
  linux_packages=".deb"
fi
package "the amd64 $linux_packages" linux linux
package "the arm64 $linux_packages" linux-arm64 arm64 aarch64-linux-gnu-g++ \
  'qemu-aarch64|qemu-aarch64-static'
# The Windows build makes its MSI beside the zip where wixl and msibuild are at hand.
windows_packages="zip and MSI"
if ! have wixl || ! have msibuild; then
  echo "SKIPPED: the MSI (needs wixl and msibuild: wixl msitools)"
  skipped+=("the MSI")
  windows_packages="zip"
fi
package "the Windows $windows_packages" windows-mingw windows \
  'x86_64-w64-mingw32-g++-posix|x86_64-w64-mingw32-g++' zip

cd dist
shopt -s nullglob
packages=(*.deb *.rpm *.zip *.msi)
sha256sum -- "${packages[@]}" > SHA256SUMS
# winget's and Scoop's manifests, from the checksums just written; then their own checksums.
zips=(volmo-*-win64.zip)
if [ "${#zips[@]}" = 1 ]; then
  version=${zips[0]#volmo-}
  version=${version%-win64.zip}
  cmake -DDIST="$PWD" -DVERSION="$version" \
    -DURL="${VOLMO_DOWNLOAD_URL:-https://example.org/volmo/download/$version}" \
    -P ../packaging/windows/store_manifests.cmake
  sha256sum -- Volmo.Volmo*.yaml volmo.json >> SHA256SUMS
fi
echo "== dist/"
cat SHA256SUMS
echo "release: built $(joined "${built[@]}"); skipped $(joined "${skipped[@]}")"
