#!/bin/sh
# Measures what each kind of waiting screen costs while the user does nothing:
# starts the programs side by side in a private tmux server (80 x 25 panes),
# brings each to its screen, lets them settle, and reads over the same period
#   - the CPU time: run time from /proc/<pid>/task/*/schedstat (nanoseconds),
#     and utime + stime from /proc/<pid>/stat (clock ticks, coarse);
#   - the wake-ups: voluntary context switches of all threads, from
#     /proc/<pid>/task/*/status (a thread that sleeps and wakes again).
# The screens: the main menu with its running clock, a text field (the task
# text of a new file), the start-up box, and tub-info. calcurse, an ncurses
# organiser with a clock of its own, runs beside them as a yardstick when it
# is installed (it is no dependency of this project), with its own empty
# configuration and data folders.
#
#   bench/idle-cpu.sh [folder with piptub and tub-info] [seconds]
set -eu

programs=${1:-build/src}
seconds=${2:-30}

for program in piptub tub-info; do
  [ -x "$programs/$program" ] || { echo "no $program in $programs (build first, or pass its folder)" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
programs=$(cd "$programs" && pwd)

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

mkdir -p "$folder/menu" && : > "$folder/menu/JOB.DAT"
start menu "$folder/menu" "'$programs/piptub'"
start field "$folder/field" "'$programs/piptub'"
start box "$folder/box" "'$programs/piptub'"
start info "$folder" "'$programs/tub-info'"
screens="menu field box info"
if command -v calcurse >/dev/null; then
  mkdir -p "$folder/calcurse/config" "$folder/calcurse/data"
  start calcurse "$folder/calcurse" "calcurse -C '$folder/calcurse/config' -D '$folder/calcurse/data'"
  screens="$screens calcurse"
else
  echo "(calcurse is not installed: measured without it)" >&2
fi

shows menu "USE EXISTING WORK FILE" && keys menu e
shows menu "ENTER NAME OF FILE" && keys menu Enter
shows menu "IS THIS THE CORRECT FILE-NAME?" && keys menu Enter
shows menu "Program functions are:"
shows field "USE EXISTING WORK FILE" && keys field n
shows field "ENTER NAME OF FILE" && keys field idle && keys field Enter
shows field "IS THIS THE CORRECT FILE-NAME?" && keys field Enter
shows field "Enter new task"
shows box "USE EXISTING WORK FILE"
shows info "PRESS ANY KEY TO EXIT"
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

before=$(sample)
sleep "$seconds"
after=$(sample)

hz=$(getconf CLK_TCK)
printf '%s\n%s\n' "$before" "$after" | awk -v s="$seconds" -v hz="$hz" '
  BEGIN {
    label["menu"] = "piptub main menu (clock)"
    label["field"] = "piptub text field"
    label["box"] = "piptub start-up box"
    label["info"] = "tub-info"
    label["calcurse"] = "calcurse (yardstick)"
    printf "idle for %d s\n%-26s %12s %12s %10s %12s\n", s, "screen", "run time ms", "CPU %", "ticks", "wake-ups/s"
  }
  !($1 in t0) { order[++n] = $1; t0[$1] = $2; ns0[$1] = $3; w0[$1] = $4; next }
  { t1[$1] = $2; ns1[$1] = $3; w1[$1] = $4 }
  END {
    for (i = 1; i <= n; ++i) {
      k = order[i]
      ns = ns1[k] - ns0[k]
      printf "%-26s %12.3f %11.4f%% %10d %12.2f\n", label[k], ns / 1e6, 100 * ns / 1e9 / s, t1[k] - t0[k], (w1[k] - w0[k]) / s
    }
  }'
