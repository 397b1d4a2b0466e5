#!/usr/bin/env bash
# Builds the program and starts it in the data folder (default: ~/quillonderbrook-data).
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
"$src/scripts/deps.sh"
data=${QB_DATA:-$HOME/quillonderbrook-data}
cmake -S "$src" -B "$src/build" >/dev/null
cmake --build "$src/build" -j "$(nproc)" --target quillonderbrook >/dev/null
mkdir -p "$data"
cd "$data"
exec env LANG="${LANG:-C.UTF-8}" "$src/build/quillonderbrook" "$@"
