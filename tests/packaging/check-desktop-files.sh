#!/usr/bin/env bash
# Checks the desktop entry and the AppStream metainfo with the validators
# desktops and software centres trust (desktop-file-validate, appstreamcli
# validate, which must report no error or warning), and that they say what
# the menu needs: piptub started in a terminal, in the Office category, with
# the icon of that name, the metainfo naming that entry and both programs.
#
# Usage: check-desktop-files.sh DESKTOP_FILE METAINFO_FILE ICON_FILE
set -euo pipefail

desktop=$1
metainfo=$2
icon=$3
status=0

fail() {
  echo "check-desktop-files: $*" >&2
  status=1
}

# desktop-file-validate exits 0 on warnings, so any output counts.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[[ -z $report ]] || fail "desktop-file-validate reports:"$'\n'"$report"

# Infos (the pedantic notes) are shown but do not fail the check.
report=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) ||
  fail "appstreamcli validate reports:"$'\n'"$report"
grep -E '^[EW]:' <<<"$report" && fail "appstreamcli validate warns:"$'\n'"$report"

key() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(key Type) == Application ]] || fail "Type is '$(key Type)'"
[[ $(key Exec) == piptub ]] || fail "Exec is '$(key Exec)', not piptub"
[[ $(key Terminal) == true ]] || fail "Terminal is '$(key Terminal)': piptub runs in a terminal"
[[ ";$(key Categories)" == *";Office;"* ]] || fail "Categories '$(key Categories)' lack Office"
[[ $(key Icon) == "$(basename "$icon" .svg)" ]] || fail "Icon is '$(key Icon)', not the icon $(basename "$icon")"
grep -q '<svg ' "$icon" || fail "$icon is not an SVG image"

grep -qF "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $(basename "$desktop")"
for program in piptub tub-info; do
  grep -qF "<binary>$program</binary>" "$metainfo" || fail "the metainfo does not provide $program"
done
exit "$status"
