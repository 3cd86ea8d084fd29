#!/usr/bin/env bash
# Completes piptub's and tub-info's command lines as bash does at a Tab, with
# Debian's bash-completion loading the scripts by the command's name from
# COMPLETIONS_DIR (an installed package's is .../share/bash-completion/
# completions), and checks what is offered: the options each program's own
# --help names, after --list, --due and --export-ical the work files (.DAT
# in any case) and folders, after --import-ical the iCalendar files (.ics)
# and folders and then the work files, after --sync and its URL (with or
# without colons, at which bash cuts words) the work files,
# --sync-accept-empty, --sync-keep with its side and --sync-make (not its
# name), nothing else.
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
mkdir -p "$work/home" "$work/files/OLD" "$work/files/2027:Q1"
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
  "$work/files/tasks.ics" "$work/files/OLD/Year.ICS" "$work/files/2027:Q1/PLAN.DAT"

# The words bash offers at the end of LINE, sorted, one a line: the
# completion is loaded on demand, as at a first Tab in an interactive shell.
# The line is cut into COMP_WORDS as bash cuts it: at blanks, and around each
# run of the characters in COMP_WORDBREAKS (":" and "=" among them), outside
# quotes; so "https://host/" is the three words "https", ":" and "//host/".
# The words offered replace the text after the last of those characters, as
# readline inserts them: after "a:b/" they begin with "b/".
offered() {
  (cd "$work/files" &&
    HOME=$work/home BASH_COMPLETION_USER_DIR= XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$data_dirs \
      bash --norc --noprofile -c '
        . "$1" || exit 3
        line=$2
        COMP_WORDS=()
        word= kind= quote= quotes=\"$(printf "\\047")
        for ((i = 0; i < ${#line}; i++)); do
          c=${line:i:1}
          if [[ -n $quote ]]; then
            word+=$c
            [[ $c == "$quote" ]] && quote=
          elif [[ $c == [[:space:]] ]]; then
            [[ -n $kind ]] && COMP_WORDS+=("$word")
            word= kind=
          elif [[ $quotes == *"$c"* || $COMP_WORDBREAKS != *"$c"* ]]; then
            [[ $kind == break ]] && { COMP_WORDS+=("$word"); word=; }
            [[ $quotes == *"$c"* ]] && quote=$c
            word+=$c kind=word
          else
            [[ $kind == word ]] && { COMP_WORDS+=("$word"); word=; }
            word+=$c kind=break
          fi
        done
        # The word at the cursor: what follows the last blank or break.
        if [[ -z $kind ]]; then
          COMP_WORDS+=("") current=
        else
          COMP_WORDS+=("$word")
          [[ $kind == word ]] && current=$word || current=
        fi
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        __load_completion "${COMP_WORDS[0]}" || { echo "no completion for ${COMP_WORDS[0]}" >&2; exit 4; }
        binding=$(complete -p "${COMP_WORDS[0]}")
        [[ $binding =~ -F\ ([^ ]+) ]] || exit 5
        COMPREPLY=()
        "${BASH_REMATCH[1]}" "${COMP_WORDS[0]}" "$current" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
        ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort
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
  expect "piptub $option " $'2027:Q1\nJOB.DAT\nOLD\nwork.dat'
done
expect "piptub --list w" "work.dat"
expect "piptub --due OLD/" "OLD/X.Dat"
expect "piptub --import-ical " $'2027:Q1\nOLD\ntasks.ics'
expect "piptub --import-ical OLD/" "OLD/Year.ICS"
expect "piptub --import-ical tasks.ics " $'2027:Q1\nJOB.DAT\nOLD\nwork.dat'
expect "piptub --import-ical tasks.ics JOB.DAT " ""
expect "piptub --export-ical JOB.DAT " ""
# The server's or the collection's URL as users type it, with the colons
# bash cuts words at (after the scheme, before a port) and without any.
for url in https://cal.example.org/dav/me/jobs/ https://cal.example.org:8443/dav/me/jobs/ http://[::1]:5232/me/jobs/ cal/; do
  expect "piptub --sync $url " $'--sync-accept-empty\n--sync-keep\n--sync-make\n2027:Q1\nJOB.DAT\nOLD\nwork.dat'
  expect "piptub --sync $url J" "JOB.DAT"
  expect "piptub --sync $url --s" $'--sync-accept-empty\n--sync-keep\n--sync-make'
  expect "piptub --sync $url JOB.DAT " $'--sync-accept-empty\n--sync-keep\n--sync-make'
  expect "piptub --sync $url --sync-accept-empty " $'--sync-keep\n--sync-make\n2027:Q1\nJOB.DAT\nOLD\nwork.dat'
  expect "piptub --sync $url --sync-accept-empty w" "work.dat"
  expect "piptub --sync $url --sync-keep " $'both\nhere\nthere'
  expect "piptub --sync $url --sync-keep t" "there"
  expect "piptub --sync $url --sync-keep here JOB.DAT --s" $'--sync-accept-empty\n--sync-make'
  expect "piptub --sync $url JOB.DAT --sync-keep both --sync-accept-empty " "--sync-make"
  expect "piptub --sync $url --sync-make " ""
  expect "piptub --sync $url --sync-make Jobs " $'--sync-accept-empty\n--sync-keep\n2027:Q1\nJOB.DAT\nOLD\nwork.dat'
  expect "piptub --sync $url --sync-make Jobs JOB.DAT --sync-keep here --sync-accept-empty " ""
  expect "piptub --sync-list $url " ""
done
# The URL itself is the user's to type.
expect "piptub --sync " ""
expect "piptub --sync https:" ""
expect "piptub --sync https://cal.example.org:" ""
expect "piptub --sync-list " ""
# A work file in a folder whose name has a colon: the words offered replace
# what follows the colon.
expect "piptub --list 2027:Q1/" "Q1/PLAN.DAT"
expect "piptub --sync https://cal.example.org/dav/ 2027:Q1/" "Q1/PLAN.DAT"
expect "piptub --import-ical tasks.ics 2027:Q1/" "Q1/PLAN.DAT"
expect "piptub --help " ""
expect "piptub --list JOB.DAT " ""
expect "piptub JOB" ""
expect "tub-info --help " ""
exit "$status"
