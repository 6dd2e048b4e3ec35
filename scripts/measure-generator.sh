#!/usr/bin/env bash
# Measures the random generator per character in the release build and in the build with its
# portable vector code (what targets without SSE2 run), in alternating rounds: a whole list of
# 1,000,000 strings of 250 letters, and the draws alone. Usage: scripts/measure-generator.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
presets=(release portable)

for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" --target bench_generator >/dev/null
done
for round in $(seq "$rounds"); do
  for preset in "${presets[@]}"; do
    echo "== $preset, round $round"
    "build/$preset/bin/bench_generator" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
      2>/dev/null | grep median
  done
done
