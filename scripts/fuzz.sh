#!/usr/bin/env bash
# Builds the libFuzzer programs of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a fixed number of inputs, starting from its
# seed corpus. Fails on any crash, hang, leak or sanitizer report.
#   scripts/fuzz.sh [BUILD_DIR]      QB_FUZZ_RUNS=N inputs for every target
# Without QB_FUZZ_RUNS each target gets a count that takes it about ten seconds on one core
# (the card file target writes and opens thirteen files per input), about a minute in all.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build-fuzz}")
src=$(pwd)
# clang and its libFuzzer runtime, when missing.
need=()
for pkg in clang libclang-rt-14-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
  else
    echo "fuzz: missing packages: ${need[*]}" >&2
    exit 1
  fi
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
  case "$name" in
    card_file) n=2000 ;;
    csv) n=40000 ;;
    vcard) n=50000 ;;
    import_line) n=200000 ;;
    *) n=400000 ;;
  esac
  n=${QB_FUZZ_RUNS:-$n}
  echo "fuzz: $name, $n inputs"
  if ! (cd "$work" && "$program" -runs="$n" -seed=1 -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 "$work/$name" "$src/$seeds" >"$work/$name.log" 2>&1); then
    tail -n 40 "$work/$name.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
  fi
done
exit $status
