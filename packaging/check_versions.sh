#!/usr/bin/env bash
# The release number is written once, in CMakeLists.txt's project(volmo VERSION ...). The
# changelogs name it too, each in its newest entry: packaging/debian/changelog (as its upstream
# part, before the Debian revision) and the %changelog of packaging/rpm/volmo.spec, whose
# Version tag carries it as well. Prints the number when all agree; otherwise one line that
# says which does not, and status 1.
#   check_versions.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

version=$(sed -n 's/^project(volmo VERSION \([0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "FAILED: CMakeLists.txt has no project(volmo VERSION ...)"; exit 1; }

# "volmo (1.0.0.2-1) unstable; urgency=medium": the upstream version, before the last "-".
debian=$(sed -n '1s/^volmo (\(.*\)-[^-)]*).*/\1/p' packaging/debian/changelog)
# "* Fri Dec 11 2026 Name <address> - 1.0.0.2-1": the version, before the release.
rpm=$(sed -n '/^%changelog/,$ { s/^\* .* - \(.*\)-[^-]*$/\1/p }' packaging/rpm/volmo.spec | head -n 1)
rpm_tag=$(sed -n 's/^Version: *//p' packaging/rpm/volmo.spec)

if [ "$debian" != "$version" ]; then
  echo "FAILED: packaging/debian/changelog's newest entry is ${debian:-unreadable}, not $version (CMakeLists.txt)"
elif [ "$rpm" != "$version" ]; then
  echo "FAILED: the %changelog of packaging/rpm/volmo.spec has ${rpm:-no entry} as its newest, not $version (CMakeLists.txt)"
elif [ "$rpm_tag" != "$version" ]; then
  echo "FAILED: packaging/rpm/volmo.spec's Version is ${rpm_tag:-missing}, not $version (CMakeLists.txt)"
else
  echo "$version"
  exit 0
fi
exit 1
