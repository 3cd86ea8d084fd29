#!/usr/bin/env bash
# Runs the test command (scripts/test.sh) as an ordinary user, as
# contributors and build farms run it. Run as root: installs the packages
# the tests need (the user cannot), makes the user when it does not exist,
# copies the tree into a folder of the user's home (replacing an earlier
# copy), and runs the tests there with the environment a login gives that
# user: its own home, and a PATH without /usr/sbin. Exits with the tests'
# status.
#
# Usage: scripts/test-as-user.sh [USER]   (USER: piptub-test by default)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
user=${1:-piptub-test}

if [[ "$(id -u)" -ne 0 ]]; then
  echo "test-as-user: run this as root; as an ordinary user, run scripts/test.sh itself." >&2
  exit 1
fi
[[ $user != root ]] || { echo "test-as-user: the user must not be root" >&2; exit 1; }

"$root/scripts/install-deps.sh" --tests --package

if ! id -u "$user" >/dev/null 2>&1; then
  useradd --create-home --user-group --shell /bin/bash "$user"
fi
home=$(getent passwd "$user" | cut -d: -f6)
[[ -n $home && -d $home ]] || { echo "test-as-user: $user has no home folder" >&2; exit 1; }
[[ "$(id -u "$user")" -ne 0 ]] || { echo "test-as-user: $user is root" >&2; exit 1; }

tree=$home/piptub-tests
rm -rf "$tree"
"$root/scripts/copy-tree.sh" "$tree"
chown -R "$user:" "$tree"

environment=(HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash
  PATH=/usr/local/bin:/usr/bin:/bin LANG="${LANG:-C.UTF-8}")
[[ -z ${CMAKE_BUILD_PARALLEL_LEVEL:-} ]] || environment+=(CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL")
echo "test-as-user: running scripts/test.sh as $user in $tree" >&2
cd "$tree"
exec runuser -u "$user" -- env -i "${environment[@]}" "$tree/scripts/test.sh"
