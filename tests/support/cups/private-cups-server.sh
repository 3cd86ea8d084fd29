#!/usr/bin/env bash
# A CUPS server of a test's own: it listens only on a socket in the test's
# folder and has one default queue, "Test", whose device is the file out.prn
# in that folder, so every job's bytes can be read back exactly.
#
#   private-cups-server.sh start DIR   clients then use CUPS_SERVER=DIR/cups.sock
#   private-cups-server.sh stop DIR    stops it and waits until it has gone
#
# Each job replaces out.prn. Printer state reasons written to DIR/fault are
# reported for the next job: a reason ending in "-error" fails it, any other
# holds it until DIR/fault is removed. Every folder above DIR must be
# traversable by the user lp, which runs the queue's filter.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
action=$1
dir=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
export CUPS_SERVER=$dir/cups.sock

stop() {
  local pid
  pid=$(cat "$dir/cupsd.pid" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/cupsd.pid"
}

start() {
  command -v cupsd >/dev/null || { echo "cupsd not found (Debian package cups-daemon)" >&2; exit 1; }
  command -v lpadmin >/dev/null || { echo "lpadmin not found (Debian package cups-client)" >&2; exit 1; }
  mkdir -p "$dir"/{etc,spool/tmp,cache,state,log,bin}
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
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  # A queue on a file device needs one real filter; without it the job is
  # marked done and nothing is written.
  install -m 755 "$here/passthrough-filter" "$dir/bin/passthrough"
  sed "s|@FILTER@|$dir/bin/passthrough|" "$here/passthrough.ppd.in" > "$dir/etc/passthrough.ppd"
  if ! setpriv --reuid=lp --regid=lp --clear-groups test -x "$dir/bin/passthrough"; then
    echo "the user lp cannot reach $dir (a folder above it is closed)" >&2
    exit 1
  fi
  # Made here, so the server keeps it readable when it writes a job into it.
  : > "$dir/out.prn"
  chmod 644 "$dir/out.prn"

  cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >"$dir/log/stdout" 2>&1 &
  echo $! > "$dir/cupsd.pid"
  for _ in $(seq 200); do
    [[ "$(lpstat -r 2>/dev/null)" == "scheduler is running" ]] && break
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || { cat "$dir/log/stdout" >&2; exit 1; }
    sleep 0.025
  done
  if [[ "$(lpstat -r 2>/dev/null)" != "scheduler is running" ]]; then
    echo "cupsd did not answer on $CUPS_SERVER" >&2
    stop
    exit 1
  fi
  # Only when the queue does not exist yet: a server started again keeps it.
  if ! lpstat -p Test >/dev/null 2>&1; then
    # -P with a PPD prints a warning that drivers are deprecated.
    lpadmin -p Test -E -v "file://$dir/out.prn" -P "$dir/etc/passthrough.ppd" 2>/dev/null
    lpadmin -d Test
  fi
}

case $action in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
