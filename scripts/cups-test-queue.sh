#!/usr/bin/env bash
# A real CUPS print queue for the tests: `start` starts cupsd when it is not running (listening
# on localhost and its local socket only, as Debian configures it), installs a backend that
# appends every job to a file, and creates the raw queue "qbtest" on it; `stop` removes the
# queue and the backend, and ends cupsd when this script started it. Needs root.
#
#   scripts/cups-test-queue.sh start   # then: export QB_CUPS_QUEUE=qbtest
#   scripts/cups-test-queue.sh stop
#
# Jobs arrive in $QB_CUPS_OUTPUT (default /tmp/qb-cups/qbtest.out), byte for byte. Runs that
# share the machine can each have a queue of their own (QB_CUPS_QUEUE, QB_CUPS_OUTPUT); `stop`
# leaves cupsd and the backend running while another such queue remains.
set -euo pipefail
queue=${QB_CUPS_QUEUE:-qbtest}
out=${QB_CUPS_OUTPUT:-/tmp/qb-cups/qbtest.out}
state=/tmp/qb-cups
backend=/usr/lib/cups/backend/qbappend

ready() { lpstat -r 2>/dev/null | grep -q 'is running'; }

start() {
  mkdir -p "$state" "$(dirname "$out")"
  chmod 0777 "$(dirname "$out")"
  if ! ready; then
    setsid cupsd -f >/dev/null 2>&1 </dev/null &
    echo $! >"$state/cupsd.pid"
    for _ in $(seq 1 100); do ready && break; sleep 0.1; done
    ready || { echo "cupsd did not start" >&2; exit 1; }
  fi
  # The backend: with no arguments it names its device; with a job it appends the job's file
  # (argument 6) or its standard input to the path after "qbappend:" in DEVICE_URI.
  cat >"$backend" <<'EOF'
#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct qbappend "Unknown" "Appends each job to a file"'
  exit 0
fi
target=${DEVICE_URI#qbappend:}
umask 022
if [ -n "$6" ]; then cat "$6" >>"$target"; else cat >>"$target"; fi
EOF
  chmod 0755 "$backend"
  : >"$out"
  chmod 0666 "$out"
  lpadmin -p "$queue" -E -v "qbappend:$out" -m raw
  cupsenable "$queue"
  cupsaccept "$queue"
  echo "queue $queue ready; jobs arrive in $out"
}

stop() {
  lpadmin -x "$queue" 2>/dev/null || true
  # Another run's test queue (another QB_CUPS_QUEUE) may still use the backend and cupsd.
  if lpstat -v 2>/dev/null | grep -q 'qbappend:'; then return 0; fi
  rm -f "$backend"
  if [ -f "$state/cupsd.pid" ]; then
    kill "$(cat "$state/cupsd.pid")" 2>/dev/null || true
    rm -f "$state/cupsd.pid"
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
