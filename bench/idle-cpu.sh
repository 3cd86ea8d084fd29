#!/bin/sh
# Measures the CPU time tub-info uses while it waits for a key: starts it in a
# private tmux server, lets it settle, and reads utime + stime from
# /proc/<pid>/stat (and the nanosecond run time from schedstat) before and
# after the wait.
#
#   bench/idle-cpu.sh [path/to/tub-info] [seconds]
set -eu

program=${1:-build/src/tub-info}
seconds=${2:-10}

[ -x "$program" ] || { echo "no program at $program (build first, or pass its path)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }

# A private server whose socket lives in a folder of its own.
folder=$(mktemp -d "${TMPDIR:-/tmp}/piptub-idle-XXXXXX")
socket="$folder/socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$folder"' EXIT INT TERM
tmux -S "$socket" -f /dev/null start-server \; set -g status off \; \
  new-session -d -x 80 -y 25 "exec env TERM=tmux-256color LC_ALL=C.UTF-8 '$program'"
sleep 1
pid=$(tmux -S "$socket" display-message -p '#{pane_pid}')

# Fields after the command name, which is in parentheses: utime is the 12th, stime the 13th.
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
runtime() { if [ -r "/proc/$1/schedstat" ]; then awk '{ print $1 }' "/proc/$1/schedstat"; else echo 0; fi; }

ticks_before=$(ticks "$pid")
ns_before=$(runtime "$pid")
sleep "$seconds"
ticks_after=$(ticks "$pid")
ns_after=$(runtime "$pid")
hz=$(getconf CLK_TCK)

awk -v t="$((ticks_after - ticks_before))" -v hz="$hz" -v ns="$((ns_after - ns_before))" -v s="$seconds" 'BEGIN {
  printf "tub-info idle for %d s: utime+stime %d ticks (%.3f s, %.3f%% of a core)", s, t, t / hz, 100 * t / hz / s
  if (ns > 0) printf "; run time %.1f ms (%.4f%% of a core)", ns / 1e6, 100 * ns / 1e9 / s
  printf "\n"
}'
