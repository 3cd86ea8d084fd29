#!/usr/bin/env bash
# Fails when groff warns about a man page: a broken request or escape would
# otherwise show up only as garbled text in `man`. Then checks that piptub.1
# has the sections people look for, and that they name what they must.
#
# Usage: check-man-pages.sh PAGE...
set -euo pipefail

status=0
for page in "$@"; do
  # A page that only sources another is checked through that page.
  grep -q '^\.so ' "$page" && continue
  warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null)
  if [[ -n "$warnings" ]]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    status=1
  fi
done

# The text of one section of the main page: the lines after its .SH up to
# the next.
section() {
  awk -v name="$2" '/^\.SH /{ inside = ($0 == ".SH " name || $0 == ".SH \"" name "\"") ; next } inside' "$1"
}

for page in "$@"; do
  [[ "$(basename "$page")" == piptub.1 ]] || continue
  for name in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
    if [[ -z "$(section "$page" "$name")" ]]; then
      echo "$page: no section $name" >&2
      status=1
    fi
  done
  expect() {
    local name=$1
    shift
    local text
    text=$(section "$page" "$name")
    for word in "$@"; do
      if ! grep -qF -- "$word" <<<"$text"; then
        echo "$page: section $name does not name $word" >&2
        status=1
      fi
    done
  }
  expect OPTIONS '\-\-help' '\-\-version'
  expect "EXIT STATUS" '.B 0' '.B 1' '.B 2' '128+'
  expect ENVIRONMENT CUPS_SERVER PRINTER LPDEST TERM LC_ALL UTF-8
  expect FILES JOB.DAT /usr/share/piptub/JOB.DAT
  expect "SEE ALSO" 'tub\-info (1)' 'lp (1)' 'lpoptions (1)' 'lpstat (1)'
done
exit "$status"
