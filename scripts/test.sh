#!/usr/bin/env bash
# Builds into the folder given (default: build) and runs every test.
# Extra arguments are passed to CMake, e.g. -DQB_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
export LANG=${LANG:-C.UTF-8}
./scripts/deps.sh test
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
