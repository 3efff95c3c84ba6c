#!/usr/bin/env bash
# The release number is written once, in CMakeLists.txt; the release stops, with one line that
# names the changelog, when the Debian changelog's or the RPM changelog's newest entry (or the
# spec's Version) does not carry it, and builds nothing. Run on copies of the files involved,
# the version raised step by step as a release would raise it.
#   check_version_gate.sh SOURCE_DIR VERSION
set -euo pipefail
source=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The tree as it is: its changelogs carry its version.
[ "$("$source/packaging/check_versions.sh" "$source")" = "$version" ] ||
  fail "check_versions.sh on the tree: $("$source/packaging/check_versions.sh" "$source")"

tree=$scratch/tree
for file in CMakeLists.txt packaging/check_versions.sh packaging/release.sh \
  packaging/debian/changelog packaging/rpm/volmo.spec; do
  mkdir -p "$tree/$(dirname "$file")"
  cp -p "$source/$file" "$tree/$file"
done
next=${version%.*}.$((${version##*.} + 1))

# release_stops_with LINE: release.sh stops at once, printing LINE alone, and makes no dist/.
release_stops_with() {
  local output status=0
  output=$(cd "$tree" && packaging/release.sh 2>&1) || status=$?
  [ "$status" = 1 ] || fail "release.sh ended with status $status, not 1:"$'\n'"$output"
  [ "$output" = "$1" ] || fail "release.sh said:"$'\n'"$output"$'\n'"not:"$'\n'"$1"
  [ ! -e "$tree/dist" ] || fail "release.sh made dist/"
}

# The version raised alone.
sed -i "s/^project(volmo VERSION $version /project(volmo VERSION $next /" "$tree/CMakeLists.txt"
release_stops_with "FAILED: packaging/debian/changelog's newest entry is $version, not $next (CMakeLists.txt)"

# With a Debian changelog entry for it.
{
  printf 'volmo (%s-1) unstable; urgency=medium\n\n  * New release.\n\n' "$next"
  printf ' -- The Volmo authors <volmo@example.org>  Sat, 12 Dec 2026 00:00:00 +0000\n\n'
  cat "$source/packaging/debian/changelog"
} > "$tree/packaging/debian/changelog"
release_stops_with "FAILED: the %changelog of packaging/rpm/volmo.spec has $version as its newest, not $next (CMakeLists.txt)"

# With an RPM changelog entry too, but volmo.spec's Version: left behind.
sed -i "s/^%changelog\$/%changelog\\n* Sat Dec 12 2026 The Volmo authors <volmo@example.org> - $next-1\\n- New release.\\n/" \
  "$tree/packaging/rpm/volmo.spec"
release_stops_with "FAILED: packaging/rpm/volmo.spec's Version is $version, not $next (CMakeLists.txt)"

# And with the Version: all agree.
sed -i "s/^\(Version: *\)$version\$/\1$next/" "$tree/packaging/rpm/volmo.spec"
[ "$("$tree/packaging/check_versions.sh" "$tree")" = "$next" ] ||
  fail "check_versions.sh after the raise: $("$tree/packaging/check_versions.sh" "$tree")"
echo "the release stops on each changelog that lacks the version, and goes on when none does"
