#!/usr/bin/env bash
# Runs every fuzz target for a long time (default 600 s each), keeping its
# corpus between runs in .cache/fuzz/<target>. Needs clang with libFuzzer.
# Usage: scripts/fuzz.sh [seconds-per-target] [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
build="${2:-$root/build-fuzz}"
CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
declare -A seeds=(
  [fuzz_answer_readers]="$root/tests/data"
  [fuzz_html_text]="$root/fuzz/seeds/html"
  [fuzz_log_masking]="$root/tests/data"
)
for target in fuzz_answer_readers fuzz_html_text fuzz_log_masking; do
  corpus="$root/.cache/fuzz/$target"
  mkdir -p "$corpus"
  echo "== $target: $seconds s"
  (cd "$corpus" && "$build/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      "$corpus" "${seeds[$target]}" 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|crash-|Test unit written" || true)
done
