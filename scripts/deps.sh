#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
need=()
# Build and run: the compiler and libraries; printing through the print system (libcups), PDF
# through cairo and pango with an embedded font, gLabels template files read with libxml2,
# imported texts composed and transliterated from other scripts with ICU.
run_needs=(cmake g++ make libncurses-dev libgtest-dev libsqlite3-dev
  libcups2-dev libcairo2-dev libpango1.0-dev libxml2-dev fonts-dejavu-core libicu-dev)
# Tests: tmux for the end-to-end runs, poppler's tools to read the PDF back, a real CUPS
# scheduler for the print queue tests, and gLabels' label templates; the vCard peers: a CardDAV
# server (Radicale), the sync tool and address book that read vdirs (vdirsyncer, khard) and an
# independent vCard reader (python3-vobject).
test_needs=(tmux poppler-utils cups cups-client cups-bsd glabels-data
  radicale vdirsyncer khard python3-vobject)
for pkg in "${run_needs[@]}" "${test_needs[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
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
