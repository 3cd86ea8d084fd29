#!/usr/bin/env bash
# Runs the test command (scripts/test.sh) as an ordinary user, as
# contributors and build farms run it. Run as root: installs the packages
# the tests need (the user cannot), makes the user when it does not exist,
# copies the tree into a folder of the user's home (replacing an earlier
# copy), and runs the tests there with the environment a login gives that
# user: its own home, and a PATH without /usr/sbin. Exits with the tests'
# status. When they pass, nothing stays behind: a user the script made goes
# with its home, and the copy goes from another user's home. When they fail,
# both stay for a look, and the script says how to remove them; a later run
# still removes a user an earlier one made.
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

# A user made here carries this comment, so that it is removed afterwards
# even when an earlier run made it and kept it after a failure.
made_here="made by piptub's scripts/test-as-user.sh"
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --create-home --user-group --shell /bin/bash --comment "$made_here" "$user"
fi
ours=false
[[ "$(getent passwd "$user" | cut -d: -f5)" != "$made_here" ]] || ours=true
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
status=0
(cd "$tree" && runuser -u "$user" -- env -i "${environment[@]}" "$tree/scripts/test.sh") || status=$?

if ((status != 0)); then
  if $ours; then
    echo "test-as-user: the tests failed; $tree stays (userdel --remove $user removes it with the user)" >&2
  else
    echo "test-as-user: the tests failed; $tree stays (rm -rf $tree removes it)" >&2
  fi
  exit "$status"
fi
if $ours; then
  # The user's last processes (a print server a test stopped) may take a
  # moment to end; userdel refuses a user that still runs one.
  for _ in $(seq 20); do
    userdel --remove "$user" 2>/dev/null && exit 0
    sleep 0.5
  done
  echo "test-as-user: the tests passed, but $user could not be removed: $(userdel --remove "$user" 2>&1)" >&2
  exit 0
fi
rm -rf "$tree"
