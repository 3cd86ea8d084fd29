#!/usr/bin/env bash
# Checks that the version and date a release is known by agree everywhere
# they are written: the latest entry of debian/changelog (the package's
# version, and the date every packaged file carries), what both programs'
# --version print (CMake's project version), and the newest release of the
# AppStream metainfo, which software centres show. A new changelog entry
# without the others would give a package whose programs name another
# version than the package.
#
# Usage: check-versions.sh SOURCE_DIR PIPTUB TUB_INFO
set -euo pipefail

source=$1
status=0
fail() {
  echo "check-versions: $*" >&2
  status=1
}

changelog=$source/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
date=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%Y-%m-%d)
[[ -n $version ]] || { echo "check-versions: no version in $changelog" >&2; exit 1; }

for program in "$2" "$3"; do
  line=$("$program" --version | head -n1)
  [[ $line == "$(basename "$program") $version" ]] ||
    fail "$(basename "$program") --version says '$line'; debian/changelog's latest entry is $version"
done

# The first <release> is the newest, as AppStream wants them ordered.
release=$(grep -m1 -o '<release [^>]*>' "$source/data/piptub.metainfo.xml" || true)
[[ $release == *"version=\"$version\""* ]] ||
  fail "the metainfo's newest release is '$release', not version $version"
[[ $release == *"date=\"$date\""* ]] ||
  fail "the metainfo's newest release is '$release', not dated $date as debian/changelog's entry"
exit "$status"
