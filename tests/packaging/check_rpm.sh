#!/usr/bin/env bash
# Builds the RPM of a Linux build and checks it: its tags, files, modes and times, the standard
# directories left to the system, that rpmlint reports nothing but what packaging/rpm's
# rpmlintrc filters, its changelog's version; then installs it with rpm into a scratch root,
# verifies it there and runs the installed volmo (under RUNNER, for another processor's build).
#   check_rpm.sh BUILD_DIR VERSION ARCHITECTURE [RUNNER]
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
architecture=$3
runner=("${@:4}")
rpm_dir=$(cd "$(dirname "$0")/../../packaging/rpm" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# 2001-09-09 01:46:40 UTC: every time in the package is this one, whenever it is built.
export SOURCE_DATE_EPOCH=1000000000
(cd "$build" && cpack -G RPM -B "$scratch/out" >/dev/null)
package=$scratch/out/volmo-$version-1.$architecture.rpm
[ -f "$package" ] || fail "no package $package: $(ls "$scratch/out")"
query() { rpm -qp --qf "$1" "$package"; }

tags=$(query '%{NAME}|%{VERSION}|%{RELEASE}|%{ARCH}|%{LICENSE}|%{GROUP}|%{BUILDHOST}|%{BUILDTIME}')
# The licence is that of everything in the static executable; the group is what rpm records for
# a package without one.
licence="MIT AND LGPL-2.1-or-later AND GPL-3.0-or-later WITH GCC-exception-3.1"
[ "$tags" = "volmo|$version|1|$architecture|$licence|Unspecified|volmo.build|$SOURCE_DATE_EPOCH" ] ||
  fail "name|version|release|arch|licence|group|build host|build time: $tags"
for tag in URL SUMMARY DESCRIPTION PACKAGER VENDOR; do
  [ -n "$(query "%{$tag}" | sed '/^(none)$/d')" ] || fail "no $tag"
done
# A static executable needs nothing but what rpm itself requires of any package.
requires=$(rpm -qpR "$package" | grep -v '^rpmlib(' || true)
[ -z "$requires" ] || fail "the package requires:"$'\n'"$requires"

# Exactly these files and directories, with these modes, all owned by root: the package owns the
# directories it makes that no package it requires owns (it requires none), and leaves the
# filesystem package's (/usr/share/man/man1, /usr/share/licenses) to it.
files=$(query '[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' | sort -k3)
expected="-rwxr-xr-x root:root /usr/bin/volmo
drwxr-xr-x root:root /usr/share/bash-completion
drwxr-xr-x root:root /usr/share/bash-completion/completions
-rw-r--r-- root:root /usr/share/bash-completion/completions/volmo
drwxr-xr-x root:root /usr/share/doc/volmo
-rw-r--r-- root:root /usr/share/doc/volmo/changelog.gz
drwxr-xr-x root:root /usr/share/fish
drwxr-xr-x root:root /usr/share/fish/vendor_completions.d
-rw-r--r-- root:root /usr/share/fish/vendor_completions.d/volmo.fish
drwxr-xr-x root:root /usr/share/licenses/volmo
-rw-r--r-- root:root /usr/share/licenses/volmo/LICENSE
-rw-r--r-- root:root /usr/share/man/man1/volmo.1.gz
drwxr-xr-x root:root /usr/share/zsh
drwxr-xr-x root:root /usr/share/zsh/site-functions
-rw-r--r-- root:root /usr/share/zsh/site-functions/_volmo"
[ "$files" = "$expected" ] || fail "the package holds:"$'\n'"$files"
[ "$(rpm -qpL "$package")" = /usr/share/licenses/volmo/LICENSE ] || fail "the licence is not %license"
times=$(query '[%{FILEMTIMES}\n]' | sort -u)
[ "$times" = "$SOURCE_DATE_EPOCH" ] || fail "the package's times: $times"
changelog=$(rpm -qp --changelog "$package" | head -n 1)
[[ "$changelog" == "* "*" - $version-1" ]] || fail "the changelog's latest entry: $changelog"

# rpmlint (2.4, as Debian has it) reports nothing beyond what the rpmlintrc filters, each filter
# with its reason.
if command -v rpmlint >/dev/null; then
  report=$(cd "$scratch" && rpmlint -c "$rpm_dir/rpmlint.toml" -r "$rpm_dir/volmo.rpmlintrc" \
    "$package" 2>&1) || fail "rpmlint:"$'\n'"$report"
  grep -q ' 0 errors, 0 warnings' <<<"$report" || fail "rpmlint:"$'\n'"$report"
else
  echo "SKIPPED: rpmlint (not installed)"
fi

# Installed by rpm itself into a scratch root, with a database of its own there, and verified.
# (Debian's rpm warns on standard error that apt is the system's installer.)
root=$scratch/root
rpm --root "$root" --dbpath /var/lib/rpm -i --nodeps --ignorearch "$package" 2>"$scratch/err" ||
  fail "rpm -i: $(cat "$scratch/err")"
rpm --root "$root" --dbpath /var/lib/rpm -V volmo 2>/dev/null || fail "rpm -V after the install"
installed=$(cd "$root" && TZ=UTC0 find usr -type f -printf '%M %TY-%Tm-%Td %p\n' | sort -k3)
[ "$installed" = "$(sed -n 's/^-\([^ ]*\) [^ ]* \/\(.*\)/-\1 2001-09-09 \2/p' <<<"$expected" | sort -k3)" ] ||
  fail "installed:"$'\n'"$installed"
zcat "$root/usr/share/man/man1/volmo.1.gz" | cmp -s - "$rpm_dir/../../man/volmo.1" ||
  fail "the compressed manual page is not man/volmo.1"
cmp -s "$root/usr/share/licenses/volmo/LICENSE" "$rpm_dir/../../LICENSE" || fail "LICENSE differs"

# The stripped executable keeps its version block, and runs.
! readelf -S "$root/usr/bin/volmo" | grep -q ' \.symtab ' || fail "the installed volmo is not stripped"
banner=$("${runner[@]}" "$root/usr/bin/volmo" | head -n 1) || true
[ "$banner" = "Volmo Version ${version//./, }" ] || fail "the installed volmo's banner: $banner"
listing=$("${runner[@]}" "$root/usr/bin/volmo" -l) || fail "the installed volmo -l failed"
grep -q $'\tvolmo$' <<<"$listing" || fail "the installed volmo does not list itself"
echo "package $(basename "$package") checked"
