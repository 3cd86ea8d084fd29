#!/bin/sh
# Measures what each kind of waiting screen costs while the user does nothing:
# starts the programs side by side in a private tmux server (80 x 25 panes),
# brings each to its screen, lets them settle, and reads over the same period
#   - the CPU time: run time from /proc/<pid>/task/*/schedstat (nanoseconds),
#     and utime + stime from /proc/<pid>/stat (clock ticks, coarse);
#   - the wake-ups: voluntary context switches of all threads, from
#     /proc/<pid>/task/*/status (a thread that sleeps and wakes again), given
#     per minute.
# The screens, by what they show that can change while nobody types: the
# main menu and the file menu (a clock of hours and minutes: a wake-up a
# minute), the screen blanker (a clock with seconds: one a second), the
# calendar (today's date: one a day), and screens with no clock (the entry
# row of Delete task, a text field, the start-up box, tub-info: none).
# calcurse, an ncurses organiser with a clock of its own, runs beside them as
# a yardstick when it is installed (it is no dependency of this project),
# with its own empty configuration and data folders.
# It also tells how late after its minute the main menu's clock turned, read
# from the pane as often as tmux can capture it (a few milliseconds).
#
# Given a second folder, the programs found there (another build, say of an
# older version) run beside in the same period, each screen once more, so
# both are measured under the same load.
#
#   bench/idle-cpu.sh [folder with piptub and tub-info] [seconds, 120 unless given] [folder to compare]
set -eu

programs=${1:-build/src}
seconds=${2:-120}
compared=${3:-}

for build in "$programs" $compared; do
  for program in piptub tub-info; do
    [ -x "$build/$program" ] || { echo "no $program in $build (build first, or pass its folder)" >&2; exit 1; }
  done
done
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
programs=$(cd "$programs" && pwd)
[ -z "$compared" ] || compared=$(cd "$compared" && pwd)

# A private server whose socket lives in a folder of its own, with a work
# folder for each copy of piptub.
folder=$(mktemp -d "${TMPDIR:-/tmp}/piptub-idle-XXXXXX")
socket="$folder/socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$folder"' EXIT INT TERM
tmux -S "$socket" -f /dev/null start-server \; set -g status off

# start NAME FOLDER COMMAND...: a session of its own running the command.
start() {
  name=$1 cwd=$2
  shift 2
  mkdir -p "$cwd"
  tmux -S "$socket" new-session -d -s "$name" -x 80 -y 25 -c "$cwd" \
    "exec env TERM=tmux-256color LC_ALL=C.UTF-8 HOME='$folder' $*"
}
keys() { tmux -S "$socket" send-keys -t "$1" "$2"; }
# shows NAME TEXT: waits up to 10 s for the text on the session's screen.
shows() {
  for _ in $(seq 100); do
    tmux -S "$socket" capture-pane -p -t "$1" | grep -qF "$2" && return 0
    sleep 0.1
  done
  echo "$1 never showed '$2'" >&2
  exit 1
}

# Each copy of piptub has a folder of its own with a work file of one entry.
# Sessions of the compared build have names that start with "x".
entry='"Call the printer man","12-01-2026","","","","","","","",""'
piptubScreens="menu filemenu blanker calendar delete field box"
screens=
# startAll PREFIX FOLDER: every screen's copy of the programs in FOLDER.
startAll() {
  for screen in $piptubScreens; do
    screen=$1$screen
    mkdir -p "$folder/$screen"
    printf '%s\r\n' "$entry" > "$folder/$screen/JOB.DAT"
    screens="$screens $screen"
    start "$screen" "$folder/$screen" "'$2/piptub'"
  done
  start "$1info" "$folder" "'$2/tub-info'"
  screens="$screens $1info"
}
startAll "" "$programs"
[ -z "$compared" ] || startAll x "$compared"
if command -v calcurse >/dev/null; then
  mkdir -p "$folder/calcurse/config" "$folder/calcurse/data"
  start calcurse "$folder/calcurse" "calcurse -C '$folder/calcurse/config' -D '$folder/calcurse/data'"
  screens="$screens calcurse"
else
  echo "(calcurse is not installed: measured without it)" >&2
fi

# toMenu NAME: opens JOB.DAT at the start-up dialog, up to the main menu.
toMenu() {
  shows "$1" "USE EXISTING WORK FILE" && keys "$1" e
  shows "$1" "ENTER NAME OF FILE" && keys "$1" Enter
  shows "$1" "IS THIS THE CORRECT FILE-NAME?" && keys "$1" Enter
  shows "$1" "Program functions are:"
}
# bringAll PREFIX: each copy to its screen.
bringAll() {
  toMenu "$1menu"
  toMenu "$1filemenu" && keys "$1filemenu" 7 && shows "$1filemenu" "Display Directory"
  toMenu "$1blanker" && keys "$1blanker" 7 && shows "$1blanker" "Display Directory"
  keys "$1blanker" 8 && shows "$1blanker" "TIME :"
  toMenu "$1calendar" && keys "$1calendar" 8 && shows "$1calendar" "TODAY'S DATE"
  toMenu "$1delete" && keys "$1delete" 2 && shows "$1delete" "Call the printer man"
  shows "$1field" "USE EXISTING WORK FILE" && keys "$1field" n
  shows "$1field" "ENTER NAME OF FILE" && keys "$1field" idle && keys "$1field" Enter
  shows "$1field" "IS THIS THE CORRECT FILE-NAME?" && keys "$1field" Enter
  shows "$1field" "Enter new task"
  shows "$1box" "USE EXISTING WORK FILE"
  shows "$1info" "PRESS ANY KEY TO EXIT"
}
bringAll ""
[ -z "$compared" ] || bringAll x
sleep 2

pid() { tmux -S "$socket" display-message -p -t "$1" '#{pane_pid}'; }
# Fields after the command name, which is in parentheses: utime is the 12th, stime the 13th.
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
runtime() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f\n", sum }'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { sum += $2 } END { print sum + 0 }'; }
sample() {
  for name in $screens; do
    p=$(pid "$name")
    echo "$name $(ticks "$p") $(runtime "$p") $(wakeups "$p")"
  done
}

# lateness SESSION: waits for the next minute (or the one after, when it is
# too close) and prints how many milliseconds after it the main menu's clock
# in SESSION first showed it.
lateness() {
  now=$(date +%s.%N)
  turn=$(echo "$now" | awk '{ t = int($1 / 60) * 60 + 60; if (t - $1 < 1) t += 60; print t }')
  sleep "$(echo "$now $turn" | awk '{ printf "%.3f", $2 - $1 - 0.3 }')"
  clock=$(date -d "@$turn" +%H:%M)
  while ! tmux -S "$socket" capture-pane -p -t "$1" | grep -qF "TIME :  $clock"; do :; done
  date +%s.%N | awk -v t="$turn" '{ printf "%.0f\n", ($1 - t) * 1000 }'
}

before=$(sample)
lateness menu > "$folder/late" &
watchers=$!
if [ -n "$compared" ]; then
  lateness xmenu > "$folder/xlate" &
  watchers="$watchers $!"
fi
sleep "$seconds"
after=$(sample)
for watcher in $watchers; do wait "$watcher" || true; done

hz=$(getconf CLK_TCK)
printf '%s\n%s\n' "$before" "$after" | awk -v s="$seconds" -v hz="$hz" -v compared="$compared" '
  BEGIN {
    label["menu"] = "main menu (HH:MM)"
    label["filemenu"] = "file menu (HH:MM)"
    label["blanker"] = "blanker (HH:MM:SS)"
    label["calendar"] = "calendar (date)"
    label["delete"] = "delete task row"
    label["field"] = "text field"
    label["box"] = "start-up box"
    label["info"] = "tub-info"
    label["calcurse"] = "calcurse (yardstick)"
    printf "idle for %d s\n%-31s %12s %12s %8s %14s\n", s, "screen", "run time ms", "CPU %", "ticks", "wake-ups/min"
  }
  !($1 in t0) { order[++n] = $1; t0[$1] = $2; ns0[$1] = $3; w0[$1] = $4; next }
  { t1[$1] = $2; ns1[$1] = $3; w1[$1] = $4 }
  END {
    for (i = 1; i <= n; ++i) {
      k = order[i]
      name = k
      build = ""
      if (compared != "" && k != "calcurse") build = sub(/^x/, "", name) ? " [compared]" : " [this]"
      ns = ns1[k] - ns0[k]
      printf "%-31s %12.3f %11.4f%% %8d %14.1f\n", label[name] build, ns / 1e6, 100 * ns / 1e9 / s,
        t1[k] - t0[k], 60 * (w1[k] - w0[k]) / s
    }
  }'
echo "main menu clock turned $(cat "$folder/late") ms after its minute"
[ -z "$compared" ] || echo "main menu clock of the compared build turned $(cat "$folder/xlate") ms after its minute"
