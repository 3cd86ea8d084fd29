#!/usr/bin/env bash
# Makes sure the Debian packages needed to build, test and run PIPTUB are
# installed (cups-daemon and cups-client only run the tests' private print
# server, cups-filters gives its office queue the text filter and the PDF
# printer driver, and poppler-utils reads that queue's PDFs back; they are
# installed without their recommends; cpack -G DEB runs file to find the
# programs it hands to dpkg-shlibdeps, and stops without it; fusefat and
# dosfstools mount a FAT image for the test of saves on a FAT stick, which
# skips where FUSE cannot be used; libical-dev brings the header the
# iCalendar export is built with and the library it loads, python3-icalendar
# the parser its tests read it back with; libcurl4-openssl-dev and
# libxml2-dev bring the headers --sync is built with and the libraries it
# loads, radicale the tests' calendar server, openssl the certificates of
# its https tests, apache2-utils htpasswd for its user lists; lintian checks
# the package; strace watches the system calls of a real save in a test). As
# root, missing packages are installed
# with apt-get; as any other user, the command to run is printed and the
# script fails.
#
# Usage: scripts/install-deps.sh
set -euo pipefail

packages=(
  g++
  cmake
  ninja-build
  pkg-config
  libncurses-dev
  libgtest-dev
  libgmock-dev
  googletest
  libbenchmark-dev
  tmux
  libcups2-dev
  libical-dev
  cups-daemon
  cups-client
  cups-filters
  poppler-utils
  dpkg-dev
  file
  groff-base
  fusefat
  dosfstools
  python3-icalendar
  libcurl4-openssl-dev
  libxml2-dev
  radicale
  openssl
  apache2-utils
  lintian
  strace
)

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
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
