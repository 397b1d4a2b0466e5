#!/usr/bin/env bash
# Installs the Debian packages that are missing: `deps.sh run` what building and running the
# program needs, `deps.sh test` (the default) that and what the tests and the benchmark need.
# Add a package to run_needs when the program needs it, to test_needs when only tests do.
set -euo pipefail
what=${1:-test}
case "$what" in
  run | test) ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac
need=()
# Build and run: the compiler and libraries; printing through the print system (libcups), PDF
# through cairo and pango with an embedded font, gLabels template files read with libxml2,
# imported texts composed and transliterated from other scripts with ICU, imported phone
# numbers read with libphonenumber, the contact store kept in SQLite.
run_needs=(cmake g++ make libncurses-dev
  libcups2-dev libcairo2-dev libpango1.0-dev libxml2-dev fonts-dejavu-core libicu-dev
  libphonenumber-dev libsqlite3-dev)
# Tests: GoogleTest, tmux for the end-to-end runs, poppler's tools to read the PDF back, a real
# CUPS scheduler for the print queue tests, and gLabels' label templates; the vCard peers: a
# CardDAV server (Radicale), the sync tool and address book that read vdirs (vdirsyncer, khard),
# an independent vCard reader (python3-vobject), and an address book that reads and writes
# LDIF (abook); the
# shells the completion scripts are tried in (zsh, bash-completion); lintian for the package;
# clang, the second compiler CI builds and tests with.
test_needs=(libgtest-dev tmux poppler-utils cups cups-client cups-bsd glabels-data
  radicale vdirsyncer khard python3-vobject abook zsh bash-completion lintian clang)
wanted=("${run_needs[@]}")
[ "$what" = test ] && wanted+=("${test_needs[@]}")
for pkg in "${wanted[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
echo "Installing ${#need[@]} Debian package(s): ${need[*]}" >&2
if [ "$(id -u)" = 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
elif command -v sudo >/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
else
  echo "missing packages: ${need[*]}" >&2
  exit 1
fi
