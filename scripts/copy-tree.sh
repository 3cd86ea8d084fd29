#!/usr/bin/env bash
# Copies the source tree into DEST as a checkout holds it: in a git
# checkout, the files git tracks or would track (so changes not yet
# committed go along, build folders and ignored files do not); elsewhere,
# everything but the build folders.
#
# Usage: scripts/copy-tree.sh DEST
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest=$1
mkdir -p "$dest"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z -co --exclude-standard |
    while IFS= read -r -d '' file; do
      # A file deleted but not yet committed is listed still.
      [[ -e $file || -L $file ]] && printf '%s\0' "$file"
    done | tar --null -T - -cf -) | tar -C "$dest" -xf -
else
  tar -C "$root" --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . | tar -C "$dest" -xf -
fi
