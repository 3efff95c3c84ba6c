#!/usr/bin/env bash
# The RPM spec, as a distribution builds it: rpmbuild -ba builds packaging/rpm/volmo.spec from the
# source tarball that packaging/source_packages.sh makes (git archive), with rpm's %{optflags},
# linked dynamically, the unit tests run in %check; rpmlint has nothing to say on volmo.spec, the
# source RPM and the RPM beyond rpmlint.toml's and volmo-source.rpmlintrc's filters; the RPM
# installs into an empty root, verifies, runs, and leaves nothing but the filesystem package's
# directories when removed. (The build requirements are Fedora's package names, which Debian's
# rpm database does not hold: rpmbuild is told --nodeps, and so is the install.)
#   check_rpm_source.sh SOURCE_DIR VERSION
set -euo pipefail
source=$(cd "$1" && pwd)
version=$2
rpm_dir=$source/packaging/rpm
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The source tarball is git archive's: a tree without git history has none to make.
if ! git -C "$source" rev-parse --verify -q HEAD >/dev/null; then
  echo "SKIPPED: not a git working tree"
  exit 77
fi

"$source/packaging/source_packages.sh" "$scratch/out" >/dev/null
[ -f "$scratch/out/volmo-$version.tar.xz" ] || fail "no volmo-$version.tar.xz: $(ls "$scratch/out")"
log=$scratch/rpmbuild.log
rpmbuild -ba --nodeps --define "_topdir $scratch/rpmbuild" --define "_sourcedir $scratch/out" \
  "$scratch/out/volmo.spec" >"$log" 2>&1 || fail "rpmbuild -ba:"$'\n'"$(tail -n 40 "$log")"
architecture=$(rpm --eval '%{_arch}')
package=$scratch/rpmbuild/RPMS/$architecture/volmo-$version-1.$architecture.rpm
source_package=$scratch/rpmbuild/SRPMS/volmo-$version-1.src.rpm
[ -f "$package" ] && [ -f "$source_package" ] || fail "rpmbuild made: $(find "$scratch/rpmbuild" -name '*.rpm')"

# With rpm's flags, and the unit tests run.
grep -qxF "+ export CXXFLAGS=$(rpm --eval '%{optflags}')" "$log" ||
  fail "the build was not given %{optflags} ($(rpm --eval '%{optflags}'))"
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$log" || fail "the unit tests did not run"
! grep 'warning:' "$log" || fail "the build warns"

# Dynamically linked against the system's C and C++ libraries; licence MIT alone.
requires=$(rpm -qpR "$package")
grep -q '^libc\.so\.6' <<<"$requires" && grep -q '^libstdc++\.so\.6' <<<"$requires" ||
  fail "the package requires:"$'\n'"$requires"
[ "$(rpm -qp --qf '%{LICENSE}|%{GROUP}' "$package")" = "MIT|Unspecified" ] ||
  fail "licence|group: $(rpm -qp --qf '%{LICENSE}|%{GROUP}' "$package")"

if command -v rpmlint >/dev/null; then
  report=$(cd "$scratch" && rpmlint -c "$rpm_dir/rpmlint.toml" -r "$rpm_dir/volmo-source.rpmlintrc" \
    "$rpm_dir/volmo.spec" "$source_package" "$package" 2>&1) || fail "rpmlint:"$'\n'"$report"
  grep -q ' 0 errors, 0 warnings' <<<"$report" || fail "rpmlint:"$'\n'"$report"
else
  echo "SKIPPED: rpmlint (not installed)"
fi

root=$scratch/root
rpm --root "$root" -i --nodeps "$package" 2>"$scratch/err" || fail "rpm -i: $(cat "$scratch/err")"
rpm --root "$root" -V --nodeps volmo || fail "rpm -V"
banner=$("$root/usr/bin/volmo" | head -n 1) || true
[ "$banner" = "Volmo Version ${version//./, }" ] || fail "the installed volmo's banner: $banner"
"$root/usr/bin/volmo" -l | grep -q $'\tvolmo$' || fail "the installed volmo does not list itself"
rpm --root "$root" -e --nodeps volmo 2>"$scratch/err" || fail "rpm -e: $(cat "$scratch/err")"
# What stays is the filesystem package's (usr/lib held rpmbuild's build-id links).
left=$(cd "$root" && find usr | sort)
[ "$left" = "$(printf '%s\n' usr usr/bin usr/lib usr/share usr/share/licenses usr/share/man \
  usr/share/man/man1)" ] ||
  fail "left after the removal:"$'\n'"$left"
echo "RPM volmo-$version-1 built from volmo.spec, linted, installed and removed"
