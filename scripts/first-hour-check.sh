#!/usr/bin/env bash
# A new user's first hour, replayed in a fresh home folder: ./scripts/start.sh (in a tmux pane,
# on the build folder given, default build) installs the program into ~/.local and starts it;
# a card is typed into the empty card file (Enter on the menu's Add, the names, F10, Esc,
# Ctrl+Q); then a new login shell, from the home folder, must find the card with
# `quillonderbrook find`. Nothing outside the temporary home folder is changed.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${1:-$src/build}" 2>/dev/null && pwd || echo "$src/${1:-build}")
tmp=$(mktemp -d /tmp/qb-first-hour-XXXXXX)
home=$tmp/home
socket=qb-first-hour-$$
mkdir -p "$home"
# The ~/.profile a Debian user starts with: it puts ~/.local/bin on the PATH when it exists.
cp /etc/skel/.profile "$home/.profile" 2>/dev/null ||
  printf 'if [ -d "$HOME/.local/bin" ]; then PATH="$HOME/.local/bin:$PATH"; fi\n' >"$home/.profile"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "first-hour check failed: $1" >&2
  tmux_ capture-pane -p -t t 2>/dev/null | sed 's/^/  | /' >&2 || true
  exit 1
}
wait_for() {  # TEXT [SECONDS, default 60]
  for _ in $(seq 1 $((${2:-60} * 5))); do
    tmux_ capture-pane -p -t t 2>/dev/null | grep -q -- "$1" && return 0
    sleep 0.2
  done
  fail "\"$1\" did not appear"
}

cat >"$tmp/start" <<EOF
cd $(printf %q "$src")
env -u QB_DATA -u XDG_CONFIG_HOME HOME=$(printf %q "$home") QB_PREFIX=$(printf %q "$home/.local") \\
  QB_BUILD=$(printf %q "$build") LANG=C.UTF-8 ./scripts/start.sh
echo "start.sh ended: \$?"
EOF
tmux_ start-server \; set -s escape-time 0 \; set -g remain-on-exit on \; \
  new-session -d -s t -x 80 -y 25 "bash $tmp/start"
wait_for "Data File is Empty" 1800  # start.sh builds first (a fresh clone builds everything)
tmux_ send-keys -t t Enter  # the menu stands on Add, "Add card"
wait_for "Add Mode"
tmux_ send-keys -t t -l ann
tmux_ send-keys -t t Enter
tmux_ send-keys -t t -l ghostly
tmux_ send-keys -t t F10
sleep 0.5
tmux_ send-keys -t t Escape
wait_for "Browse Mode"
tmux_ send-keys -t t C-q
wait_for "start.sh ended: "
tmux_ capture-pane -p -t t | grep -q "start.sh ended: 0$" || fail "the program did not end with status 0"

# A new shell, as after logging in again: only what ~/.profile sets.
found=$(env -i HOME="$home" TERM=dumb LANG=C.UTF-8 PATH=/usr/bin:/bin \
  bash -lc 'cd && command -v quillonderbrook && quillonderbrook find ghostly') ||
  fail "quillonderbrook find from the home folder: $found"
grep -q "^$home/.local/bin/quillonderbrook\$" <<<"$found" || fail "not on the PATH of a new shell: $found"
grep -q "GHOSTLY" <<<"$found" || fail "the card was not found: $found"
grep -q "^data-folder = $home/quillonderbrook-data\$" "$home/.config/quillonderbrook/settings" ||
  fail "the settings file does not name the data folder"
echo "first hour: start.sh installed into ~/.local/bin, and 'quillonderbrook find ghostly' from ~ found:"
grep GHOSTLY <<<"$found"
