#!/usr/bin/env bash
# A CUPS server of a test's own: it listens only on a socket in the test's
# folder and has one default queue, "Test", whose device is the file out.prn
# in that folder, so every job's bytes can be read back exactly.
#
#   private-cups-server.sh start DIR [OWNER]
#       clients then use CUPS_SERVER=DIR/cups.sock; with OWNER, a process id,
#       the server is also stopped when that process ends without stopping it
#       (a test that crashed or was killed)
#   private-cups-server.sh stop DIR    stops it and waits until it has gone
#
# Each job replaces out.prn. Printer state reasons written to DIR/fault are
# reported for the next job: a reason ending in "-error" fails it, any other
# holds it until DIR/fault is removed.
#
# The server runs as the user who starts it, with every file in DIR. Started
# by root, it runs the queue's filter as the user lp, so every folder above
# DIR must then be traversable by lp.
set -euo pipefail
# cupsd and lpadmin are in /usr/sbin, which an ordinary user's PATH lacks.
PATH=$PATH:/usr/sbin

usage() { echo "usage: $0 start DIR [OWNER] | stop DIR" >&2; exit 2; }
[[ $# -eq 2 || ($# -eq 3 && $1 == start) ]] || usage
action=$1
dir=$(realpath -m "$2")
owner=${3:-}
here=$(dirname "$(realpath "$0")")
export CUPS_SERVER=$dir/cups.sock

# True while PID is the cupsd of this folder. A pid file can outlive its
# server and the number can be taken by another process by then, which must
# never be signalled; a zombie has no command line and counts as gone.
ours() {
  local line
  line=$(tr '\0' ' ' 2>/dev/null </proc/"$1"/cmdline) || return 1
  [[ $line == *" -c $dir/etc/cupsd.conf "* ]]
}

# True while PID is a running process (a zombie has ended).
running() {
  [[ -r /proc/$1/status ]] && ! grep -q '^State:[[:space:]]*Z' /proc/"$1"/status 2>/dev/null
}

end() {
  local pid=$1
  ours "$pid" || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    ours "$pid" || return 0
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
}

stop() {
  local pid
  pid=$(cat "$dir/cupsd.pid" 2>/dev/null) || return 0
  end "$pid"
  rm -f "$dir/cupsd.pid"
}

# Ends the server PID once OWNER has ended, unless it was stopped first.
watch() {
  local pid=$1
  while running "$owner" && ours "$pid"; do sleep 0.2; done
  end "$pid"
}

start() {
  command -v cupsd >/dev/null || { echo "cupsd not found (Debian package cups-daemon)" >&2; exit 1; }
  command -v lpadmin >/dev/null || { echo "lpadmin not found (Debian package cups-client)" >&2; exit 1; }
  mkdir -p "$dir"/{etc,spool/tmp,cache,state,log,bin,ssl}
  chmod 755 "$dir"
  cat > "$dir/etc/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
ServerKeychain $dir/ssl
SystemGroup root
CONF
  cat > "$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  # Every job's name and user show to every user, as to root, so that a test
  # run by an ordinary user sees the jobs of the others it makes.
  JobPrivateAccess all
  JobPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  # A queue on a file device needs one real filter; without it the job is
  # marked done and nothing is written.
  install -m 755 "$here/passthrough-filter" "$dir/bin/passthrough"
  sed "s|@FILTER@|$dir/bin/passthrough|" "$here/passthrough.ppd.in" > "$dir/etc/passthrough.ppd"
  if [[ $(id -u) -eq 0 ]] && ! setpriv --reuid=lp --regid=lp --clear-groups test -x "$dir/bin/passthrough"; then
    echo "the user lp cannot reach $dir (a folder above it is closed)" >&2
    exit 1
  fi
  # Made here, so the server keeps it readable when it writes a job into it.
  : > "$dir/out.prn"
  chmod 644 "$dir/out.prn"

  cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >"$dir/log/stdout" 2>&1 &
  echo $! > "$dir/cupsd.pid"
  # A start that fails from here on leaves no server behind.
  trap stop EXIT
  for _ in $(seq 200); do
    [[ "$(lpstat -r 2>/dev/null)" == "scheduler is running" ]] && break
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || { cat "$dir/log/stdout" >&2; exit 1; }
    sleep 0.025
  done
  if [[ "$(lpstat -r 2>/dev/null)" != "scheduler is running" ]]; then
    echo "cupsd did not answer on $CUPS_SERVER" >&2
    exit 1
  fi
  # Only when the queue does not exist yet: a server started again keeps it.
  if ! lpstat -p Test >/dev/null 2>&1; then
    # -P with a PPD prints a warning that drivers are deprecated.
    lpadmin -p Test -E -v "file://$dir/out.prn" -P "$dir/etc/passthrough.ppd" 2>/dev/null
    lpadmin -d Test
  fi
  # Started once the server answers, so that its command line is cupsd's.
  if [[ -n $owner ]]; then
    watch "$(cat "$dir/cupsd.pid")" </dev/null >/dev/null 2>&1 &
  fi
  trap - EXIT
}

case $action in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
