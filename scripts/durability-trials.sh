#!/bin/sh
# Reruns the durability figures: 100 SIGKILL trials during a burst of adds, 100 trials of
# SIGHUP/SIGTERM/SIGINT, and adds until a 256 KiB tmpfs is full (needs root for the mount;
# skipped otherwise). Builds the trials tool in build-rel (Release) first.
#   scripts/durability-trials.sh [trials]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
trials=${1:-100}
cmake -S "$here" -B "$here/build-rel" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build-rel" -j6 --target quillonderbrook-trials >/dev/null
tool="$here/build-rel/quillonderbrook-trials"
work=$(mktemp -d /tmp/qb-trials-XXXXXX)
"$tool" kill "$trials" "$work/kill" | tail -1
"$tool" signals "$trials" "$work/signals" | tail -1
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$work/tmpfs"
  if mount -t tmpfs -o size=256k tmpfs "$work/tmpfs" 2>/dev/null; then
    "$tool" diskfull "$work/tmpfs" || true
    umount "$work/tmpfs"
  else
    echo "diskfull: no tmpfs could be mounted"
  fi
else
  echo "diskfull: needs root to mount a 256 KiB tmpfs"
fi
rm -rf "$work"
