#!/bin/sh
# Reruns the durability figures: 100 SIGKILL trials during a burst of adds, 100 trials of
# SIGHUP/SIGTERM/SIGINT, adds until a 256 KiB tmpfs is full (needs root for the mount;
# skipped otherwise), and 30 SIGKILL trials during each long command (import, reindex,
# check --repair, export --vdir, sync --vdir) and adds, each followed by the next run.
# Builds the program and the trials tool in build-rel (Release) first.
#   scripts/durability-trials.sh [trials] [command-trials] [seed]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
trials=${1:-100}
command_trials=${2:-30}
seed=${3:-1}
cmake -S "$here" -B "$here/build-rel" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build-rel" -j6 --target quillonderbrook quillonderbrook-trials >/dev/null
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
"$tool" commands --trials "$command_trials" --seed "$seed" "$work/commands" | sed -n '/^SIGKILL at random/,$p' || true
rm -rf "$work"
