#!/usr/bin/env bash
# Makes sure the Debian packages asked for are installed: always those that
# build and run the programs; with --tests also the tools the tests use;
# with --package also those that build the Debian package. As root, missing
# packages are installed with apt-get, without their recommends; as any
# other user, the command to run is printed and the script fails. --list
# prints the packages asked for, one a line, and installs nothing.
#
# Usage: scripts/install-deps.sh [--tests] [--package] [--list]
#
# Each group is one list, a package a line: add a package to the group that
# needs it (debian/control's Build-Depends names the same packages; a test
# checks that they agree).
set -euo pipefail

# To build and run the programs. libcups2-dev and libical-dev bring the
# headers and the libraries printing and the iCalendar export and import
# load at run time, libcurl4-openssl-dev and libxml2-dev those --sync loads;
# dpkg-dev gives dpkg-buildflags, the distribution's hardening flags
# every build uses.
program_packages=(
  g++
  cmake
  ninja-build
  pkg-config
  libncurses-dev
  libcups2-dev
  libical-dev
  libcurl4-openssl-dev
  libxml2-dev
  dpkg-dev
)

# The tests and benchmarks: GoogleTest and Google Benchmark; tmux for the
# end-to-end tests; cups-daemon and cups-client for the private print
# server, cups-filters for its office queue's text filter and PDF driver,
# poppler-utils to read that queue's PDFs back; python3-icalendar to parse
# the export; groff-base to check the man pages; fusefat and dosfstools to
# mount a FAT image for saves on a stick (the test skips where FUSE cannot
# be used); desktop-file-utils, appstream and bash-completion to check the
# desktop entry, the metainfo and the shell completion; strace to watch the
# system calls of a real save; radicale and xandikos for the sync tests'
# two calendar servers (the tests of finding a collection start Xandikos
# too), openssl to make the certificates of its https tests.
test_packages=(
  libgtest-dev
  libgmock-dev
  googletest
  libbenchmark-dev
  tmux
  cups-daemon
  cups-client
  cups-filters
  poppler-utils
  python3-icalendar
  groff-base
  fusefat
  dosfstools
  desktop-file-utils
  appstream
  bash-completion
  strace
  radicale
  xandikos
  openssl
)

# To build the Debian package (dpkg-buildpackage wants build-essential) and
# check it with lintian.
package_packages=(
  build-essential
  debhelper
  lintian
)

packages=("${program_packages[@]}")
list=false
for argument in "$@"; do
  case $argument in
    --tests) packages+=("${test_packages[@]}") ;;
    --package) packages+=("${package_packages[@]}") ;;
    --list) list=true ;;
    *)
      echo "usage: $0 [--tests] [--package] [--list]" >&2
      exit 2
      ;;
  esac
done

if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: dpkg-query not found; this script expects Debian 12 or a relative." >&2
  echo "install-deps: install the equivalents of: ${packages[*]}" >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ "$(id -u)" -ne 0 ]]; then
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "Run this, then try again:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
