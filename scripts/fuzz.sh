#!/usr/bin/env bash
# Builds the libFuzzer programs of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a fixed number of inputs, starting from its
# seed corpus. Fails on any crash, hang, leak or sanitizer report.
#   scripts/fuzz.sh [BUILD_DIR]      QB_FUZZ_RUNS=N inputs per target (default 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build-fuzz}")
src=$(pwd)
runs=${QB_FUZZ_RUNS:-20000}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed" >&2
  exit 1
fi
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DQB_FUZZ=ON -DQB_SANITIZE=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target qb_fuzzers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for seeds in tests/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  program="$dir/qb_fuzz_$name"
  [ -x "$program" ] || { echo "fuzz: $program was not built" >&2; status=1; continue; }
  mkdir -p "$work/$name"
  echo "fuzz: $name, $runs inputs"
  if ! (cd "$work" && "$program" -runs="$runs" -seed=1 -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 "$work/$name" "$src/$seeds" >"$work/$name.log" 2>&1); then
    tail -n 40 "$work/$name.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
  fi
done
exit $status
