#!/usr/bin/env bash
# The Debian source package, as a distribution builds it: packaging/source_packages.sh makes the
# .dsc, .orig.tar.xz and .debian.tar.xz; dpkg-buildpackage -us -uc builds it with the flags of
# dpkg-buildflags, linked dynamically, running the unit tests; lintian has nothing to say on the
# .dsc, the .changes and the .deb beyond the overrides; autopkgtest's test passes against the
# .deb on this machine (the null runner: it installs the package here, so it runs only as root
# and when no volmo package is installed; the package is purged after).
#   check_debian_source.sh SOURCE_DIR VERSION
set -euo pipefail
source=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d)
# apt reads the built packages as its own unprivileged user (_apt) when autopkgtest installs them.
chmod 755 "$scratch"
installed=""
cleanup() {
  if [ -n "$installed" ]; then dpkg --purge volmo >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The source tarball is git archive's: a tree without git history has none to make.
if ! git -C "$source" rev-parse --verify -q HEAD >/dev/null; then
  echo "SKIPPED: not a git working tree"
  exit 77
fi
# lintian, dpkg-buildpackage and autopkgtest leave scratch files of their own in TMPDIR.
export TMPDIR=$scratch

"$source/packaging/source_packages.sh" "$scratch/out" >/dev/null
debian_version=$(dpkg-parsechangelog -l "$source/packaging/debian/changelog" -S Version)
dsc=$scratch/out/volmo_$debian_version.dsc
for file in "$dsc" "$scratch/out/volmo_$version.orig.tar.xz" \
  "$scratch/out/volmo_$debian_version.debian.tar.xz"; do
  [ -f "$file" ] || fail "no $(basename "$file"): $(ls "$scratch/out")"
done
grep -qx 'Format: 3.0 (quilt)' "$dsc" || fail "the .dsc's format: $(grep ^Format "$dsc")"

# Built as a distribution builds it.
cd "$scratch"
dpkg-source -x "$dsc" build >/dev/null 2>&1 || fail "dpkg-source -x"
log=$scratch/build.log
(cd build && dpkg-buildpackage -us -uc -j2 >"$log" 2>&1) ||
  fail "dpkg-buildpackage:"$'\n'"$(tail -n 40 "$log")"
architecture=$(dpkg --print-architecture)
deb=$scratch/volmo_${debian_version}_$architecture.deb
changes=$scratch/volmo_${debian_version}_$architecture.changes

# With dpkg-buildflags' flags, in the build directory as dh gives them, and the unit tests run.
flags=$(cd build && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
grep -q -- "^/usr/bin/c++ .* $flags .*-c .*/process/kill_command.cpp$" "$log" ||
  fail "the compiler was not given dpkg-buildflags' CXXFLAGS ($flags)"
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$log" || fail "the unit tests did not run"
# The project's hardening flags and dpkg's do not fight (a _FORTIFY_SOURCE redefined, say).
! grep 'warning:' "$log" || fail "the build warns"

# Dynamically linked: an interpreter, the system's libraries, and so no Built-Using.
dpkg -x "$deb" root
readelf -l root/usr/bin/volmo | grep -q 'Requesting program interpreter' ||
  fail "the executable is not linked dynamically"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libc6* && "$depends" == *libstdc++6* ]] || fail "Depends: $depends"
[ -z "$(dpkg-deb -f "$deb" Built-Using)" ] || fail "a dynamic executable was built using nothing"
banner=$(root/usr/bin/volmo | head -n 1) || true
[ "$banner" = "Volmo Version ${version//./, }" ] || fail "the built volmo's banner: $banner"

# lintian: nothing, with the one override that says why.
report=$(lintian --fail-on error,warning "$dsc" "$changes" "$deb" 2>&1) ||
  fail "lintian:"$'\n'"$report"
[ -z "$(grep -v '^running with root privileges' <<<"$report")" ] || fail "lintian:"$'\n'"$report"
overrides=$(lintian --show-overrides "$changes" 2>/dev/null | grep -v '^N:' || true)
[ "$overrides" = "O: volmo: initial-upload-closes-no-bugs [usr/share/doc/volmo/changelog.Debian.gz:1]" ] ||
  fail "lintian overrides:"$'\n'"$overrides"

# autopkgtest against the built package.
if ! command -v autopkgtest >/dev/null; then
  echo "SKIPPED: autopkgtest (not installed)"
elif [ "$(id -u)" != 0 ] || dpkg-query -W volmo >/dev/null 2>&1; then
  echo "SKIPPED: autopkgtest (the null runner installs the package: needs root and no volmo installed)"
else
  installed=yes
  status=0
  autopkgtest --output-dir "$scratch/autopkgtest" "$deb" "$dsc" -- null \
    >"$scratch/autopkgtest.log" 2>&1 || status=$?
  [ "$status" = 0 ] && grep -q '^smoke  *PASS$' "$scratch/autopkgtest.log" ||
    fail "autopkgtest (status $status):"$'\n'"$(tail -n 30 "$scratch/autopkgtest.log")"
fi
echo "source package volmo_$debian_version built, linted and tested"
