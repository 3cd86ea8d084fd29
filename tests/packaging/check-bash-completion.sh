#!/usr/bin/env bash
# Completes piptub's and tub-info's command lines as bash does at a Tab, with
# Debian's bash-completion loading the scripts by the command's name from
# COMPLETIONS_DIR (an installed package's is .../share/bash-completion/
# completions), and checks what is offered: the options each program's own
# --help names, after --list, --due and --export-ical the work files (.DAT
# in any case) and folders, after --import-ical the iCalendar files (.ics)
# and folders and then the work files, after --sync and its URL the work
# files, --sync-accept-empty, --sync-keep with its side and --sync-make
# (not its name), nothing else.
#
# Usage: check-bash-completion.sh COMPLETIONS_DIR PIPTUB TUB_INFO
#        check-bash-completion.sh --data-dirs DIRS PIPTUB TUB_INFO
# With --data-dirs, the scripts are found as bash-completion finds an
# installed package's: below DIR/bash-completion/completions for each DIR of
# the colon-separated DIRS (XDG_DATA_DIRS), else below /usr/share.
set -euo pipefail

fail() {
  echo "check-bash-completion: $*" >&2
  exit 1
}

loader=/usr/share/bash-completion/bash_completion
[[ -r $loader ]] || fail "$loader not found (Debian package bash-completion)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/files/OLD"
if [[ $1 == --data-dirs ]]; then
  data_dirs=$2
  shift 2
else
  data_dirs=$work/none
  mkdir -p "$work/home/bash-completion"
  ln -s "$(realpath "$1")" "$work/home/bash-completion/completions"
  shift
fi
piptub=$1
tub_info=$2
touch "$work/files/JOB.DAT" "$work/files/work.dat" "$work/files/Notes.txt" "$work/files/OLD/X.Dat" \
  "$work/files/tasks.ics" "$work/files/OLD/Year.ICS"

# The words bash offers at the end of LINE, sorted, one a line: the
# completion is loaded on demand, as at a first Tab in an interactive shell.
offered() {
  (cd "$work/files" &&
    HOME=$work/home BASH_COMPLETION_USER_DIR= XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$data_dirs \
      bash --norc --noprofile -c '
        . "$1" || exit 3
        line=$2
        read -ra COMP_WORDS <<<"$line"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        __load_completion "${COMP_WORDS[0]}" || { echo "no completion for ${COMP_WORDS[0]}" >&2; exit 4; }
        binding=$(complete -p "${COMP_WORDS[0]}")
        [[ $binding =~ -F\ ([^ ]+) ]] || exit 5
        COMPREPLY=()
        "${BASH_REMATCH[1]}" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
        ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}" | sort
      ' check "$loader" "$1") || fail "completing '$1' failed"
}

# The options a program's --help lists, sorted, one a line.
help_options() {
  "$1" --help | grep -oE '(^|[[:space:]])--[a-z][a-z-]*' | tr -d ' \t' | sort -u
}

status=0
expect() {
  local line=$1 want=$2 got
  got=$(offered "$line")
  if [[ "$got" != "$want" ]]; then
    echo "check-bash-completion: '$line<Tab>' offers:"$'\n'"${got:-(nothing)}"$'\n'"expected:"$'\n'"${want:-(nothing)}" >&2
    status=1
  fi
}

# --sync-accept-empty, --sync-keep and --sync-make go only after --sync, so
# they do not begin a line.
piptub_options=$(help_options "$piptub" | grep -vxF -e --sync-accept-empty -e --sync-keep -e --sync-make)
tub_info_options=$(help_options "$tub_info")
[[ $piptub_options == *--export-ical* && $tub_info_options == *--version* ]] ||
  fail "the programs' --help lists no options: $piptub_options / $tub_info_options"

expect "piptub --" "$piptub_options"
expect "piptub " "$piptub_options"
expect "piptub --e" "--export-ical"
expect "tub-info --" "$tub_info_options"
expect "tub-info " "$tub_info_options"
for option in --list --due --export-ical; do
  expect "piptub $option " $'JOB.DAT\nOLD\nwork.dat'
done
expect "piptub --list w" "work.dat"
expect "piptub --due OLD/" "OLD/X.Dat"
expect "piptub --import-ical " $'OLD\ntasks.ics'
expect "piptub --import-ical OLD/" "OLD/Year.ICS"
expect "piptub --import-ical tasks.ics " $'JOB.DAT\nOLD\nwork.dat'
expect "piptub --import-ical tasks.ics JOB.DAT " ""
expect "piptub --export-ical JOB.DAT " ""
expect "piptub --sync https://host/cal/ " $'--sync-accept-empty\n--sync-keep\n--sync-make\nJOB.DAT\nOLD\nwork.dat'
expect "piptub --sync https://host/cal/ --s" $'--sync-accept-empty\n--sync-keep\n--sync-make'
expect "piptub --sync https://host/cal/ JOB.DAT " $'--sync-accept-empty\n--sync-keep\n--sync-make'
expect "piptub --sync https://host/cal/ --sync-accept-empty " $'--sync-keep\n--sync-make\nJOB.DAT\nOLD\nwork.dat'
expect "piptub --sync https://host/cal/ --sync-keep " $'both\nhere\nthere'
expect "piptub --sync https://host/cal/ --sync-keep t" "there"
expect "piptub --sync https://host/cal/ --sync-keep here JOB.DAT --s" $'--sync-accept-empty\n--sync-make'
expect "piptub --sync https://host/cal/ JOB.DAT --sync-keep both --sync-accept-empty " "--sync-make"
expect "piptub --sync https://host/ --sync-make " ""
expect "piptub --sync https://host/ --sync-make Jobs " $'--sync-accept-empty\n--sync-keep\nJOB.DAT\nOLD\nwork.dat'
expect "piptub --sync https://host/ --sync-make Jobs JOB.DAT --sync-keep here --sync-accept-empty " ""
expect "piptub --sync-list " ""
expect "piptub --sync-list https://host/ " ""
expect "piptub --help " ""
expect "piptub --list JOB.DAT " ""
expect "piptub JOB" ""
expect "tub-info --help " ""
exit "$status"
