#!/usr/bin/env bash
# Installs the RPM of a Linux build as rpm itself and RHEL's, Fedora's and openSUSE's installers
# do, each into an empty root of its own with no repository: rpm --root, dnf --installroot and
# zypper --root (with
# --allow-unsigned-rpm, as the README gives it: zypper refuses an unsigned file without it).
# In each root, rpm -V verifies the package and the installed volmo prints its banner and lists
# itself; after the removal, nothing is left but the empty directories that the filesystem
# package owns on every RPM-based system.
#   check_rpm_install_roots.sh BUILD_DIR VERSION ARCHITECTURE
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
architecture=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export SOURCE_DATE_EPOCH=1000000000
(cd "$build" && cpack -G RPM -B "$scratch/out" >/dev/null)
package=$scratch/out/volmo-$version-1.$architecture.rpm
[ -f "$package" ] || fail "no package $package"

left_expected="usr
usr/bin
usr/share
usr/share/doc
usr/share/licenses
usr/share/man
usr/share/man/man1"

# check_root INSTALLER ROOT: the package installed in ROOT is whole and runs.
check_root() {
  rpm --root "$2" -V volmo || fail "$1: rpm -V"
  local banner
  banner=$("$2/usr/bin/volmo" | head -n 1) || true
  [ "$banner" = "Volmo Version ${version//./, }" ] || fail "$1: the installed volmo's banner: $banner"
  "$2/usr/bin/volmo" -l | grep -q $'\tvolmo$' || fail "$1: the installed volmo does not list itself"
}
# check_removed INSTALLER ROOT: nothing of the package is left in ROOT.
check_removed() {
  ! rpm --root "$2" -q volmo >/dev/null || fail "$1: volmo is still installed"
  local left
  left=$(cd "$2" && find usr | sort)
  [ "$left" = "$left_expected" ] || fail "$1: left after the removal:"$'\n'"$left"
}

root=$scratch/rpm
# (Debian's rpm warns on standard error that apt is the system's installer.)
rpm --root "$root" -i "$package" 2>"$scratch/log" || fail "rpm -i:"$'\n'"$(cat "$scratch/log")"
check_root rpm "$root"
rpm --root "$root" -e volmo 2>"$scratch/log" || fail "rpm -e:"$'\n'"$(cat "$scratch/log")"
check_removed rpm "$root"
echo "rpm: installed, verified, ran, removed"

if command -v dnf >/dev/null; then
  root=$scratch/dnf
  dnf=(dnf -y -q --installroot="$root" --releasever=1 --setopt=reposdir="$scratch/no-repositories"
    --disablerepo='*')
  "${dnf[@]}" install "$package" >"$scratch/log" 2>&1 || fail "dnf install:"$'\n'"$(cat "$scratch/log")"
  check_root dnf "$root"
  "${dnf[@]}" remove volmo >"$scratch/log" 2>&1 || fail "dnf remove:"$'\n'"$(cat "$scratch/log")"
  check_removed dnf "$root"
  echo "dnf: installed, verified, ran, removed"
else
  echo "SKIPPED: dnf (not installed)"
fi

if command -v zypper >/dev/null; then
  root=$scratch/zypper
  zypper=(zypper --non-interactive --root "$root")
  status=0
  "${zypper[@]}" install "$package" >"$scratch/log" 2>&1 || status=$?
  [ "$status" = 8 ] && grep -q 'Signature verification failed' "$scratch/log" ||
    fail "zypper install of the unsigned file without --allow-unsigned-rpm: status $status"
  "${zypper[@]}" install --allow-unsigned-rpm "$package" >"$scratch/log" 2>&1 ||
    fail "zypper install --allow-unsigned-rpm:"$'\n'"$(cat "$scratch/log")"
  check_root zypper "$root"
  # The removal empties the root's rpm database, which Debian's libsolv (rpmdb2solv, reading it
  # against its last cache) cannot read: zypper then fails after the removal, with status 8 and
  # "Failed to cache rpm database". A system's database is never empty; that failure alone passes.
  status=0
  "${zypper[@]}" remove volmo >"$scratch/log" 2>&1 || status=$?
  [ "$status" = 0 ] || { [ "$status" = 8 ] && grep -q "Removing volmo-$version-1\.$architecture .*done" \
    "$scratch/log" && grep -q '^Failed to cache rpm database (1)\.$' "$scratch/log" &&
    grep -q '^rpmdb2solv: no error$' "$scratch/log"; } ||
    fail "zypper remove:"$'\n'"$(cat "$scratch/log")"
  check_removed zypper "$root"
  echo "zypper: installed, verified, ran, removed"
else
  echo "SKIPPED: zypper (not installed)"
fi
