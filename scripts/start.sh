#!/usr/bin/env bash
# Builds the program and starts it in the data folder (default: ~/quillonderbrook-data).
# Only what building and running need is installed (the tests' packages: scripts/test.sh).
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
echo "Checking the Debian packages the program needs..."
"$src/scripts/deps.sh" run
data=${QB_DATA:-$HOME/quillonderbrook-data}
echo "Configuring the build in $src/build..."
cmake -S "$src" -B "$src/build" >/dev/null
echo "Building quillonderbrook..."
cmake --build "$src/build" -j "$(nproc)" --target quillonderbrook
mkdir -p "$data"
cd "$data"
echo "Starting in $data"
exec env LANG="${LANG:-C.UTF-8}" "$src/build/quillonderbrook" "$@"
