#!/usr/bin/env bash
# Fails when groff warns about a man page: a broken request or escape would
# otherwise show up only as garbled text in `man`.
#
# Usage: check-man-pages.sh PAGE...
set -euo pipefail

status=0
for page in "$@"; do
  # tub-info.1 only sources piptub.1, so it is checked through that page.
  grep -q '^\.so ' "$page" && continue
  warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null)
  if [[ -n "$warnings" ]]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
exit "$status"
