#!/usr/bin/env bash
# Checks that debian/control's Build-Depends and scripts/install-deps.sh
# name the same packages, so that a package added for the build or the tests
# in one place is not missing from the other: every build dependency is one
# that install-deps.sh installs, and every package install-deps.sh installs
# to build the programs or run the tests is a build dependency, except those
# the package build does without (Ninja and Google Benchmark: dh builds with
# make, and without the benchmarks) or gets from build-essential (g++,
# dpkg-dev).
#
# Usage: check-build-depends.sh SOURCE_DIR
set -euo pipefail

source=$1
not_build_depends=(ninja-build libbenchmark-dev g++ dpkg-dev)

# The Build-Depends field's package names, one a line: comments, versions,
# architectures, build profiles and alternatives' bars dropped.
build_depends=$(awk '
  /^#/ { next }
  /^Build-Depends:/ { inside = 1; sub(/^Build-Depends:/, ""); print; next }
  inside && /^[ \t]/ { print; next }
  { inside = 0 }
' "$source/debian/control" | sed 's/([^)]*)//g; s/\[[^]]*\]//g; s/<[^>]*>//g' | tr ',|' '\n\n' |
  tr -d ' \t' | sed '/^$/d; s/^debhelper-compat$/debhelper/' | sort -u)
[[ -n $build_depends ]] || { echo "check-build-depends: no Build-Depends in debian/control" >&2; exit 1; }

installed_all=$("$source/scripts/install-deps.sh" --list --tests --package | sort -u)
installed_for_tests=$("$source/scripts/install-deps.sh" --list --tests | sort -u)

status=0
missing=$(comm -23 <(echo "$build_depends") <(echo "$installed_all"))
if [[ -n $missing ]]; then
  echo "check-build-depends: in Build-Depends but not installed by scripts/install-deps.sh:" $missing >&2
  status=1
fi
missing=$(comm -23 <(echo "$installed_for_tests") <(echo "$build_depends") |
  grep -vxF -f <(printf '%s\n' "${not_build_depends[@]}") || true)
if [[ -n $missing ]]; then
  echo "check-build-depends: installed by scripts/install-deps.sh for the build or the tests but not in debian/control's Build-Depends:" $missing >&2
  status=1
fi
exit "$status"
