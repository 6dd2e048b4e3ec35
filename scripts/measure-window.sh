#!/usr/bin/env bash
# Measures the window in the release build: its generator, the listing ticked and not, set against
# bench_generator's making of the same list; listing a million strings until painted, and one whole
# Ombrelis command at 1,000,000 x 250 with the listing ticked, with its peak memory. The command is
# set against the sum of its essential parts measured in the same run: making the list
# (bench_generator), the sort's own time (from the result line) and the listing's median. Releasing
# the list is set against its making. Runs on Qt's offscreen platform, and on a virtual X display too
# when xvfb-run is there.
# Usage: scripts/measure-window.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench=$build/bin/bench_window

# Milliseconds of one Google Benchmark line of bench_generator.
generator_ms() { awk -v name="$1" '$1 ~ "^" name "/" { print $2 }' <<<"$generator"; }

echo "== making and releasing the list (bench_generator)"
generator=$("$build/bin/bench_generator" --benchmark_filter='NewRandomStringList|ReleaseList' 2>/dev/null)
echo "$generator" | grep BM_
making=$(generator_ms BM_NewRandomStringList)
for order in made sorted; do
  released=$(generator_ms "BM_ReleaseList/$order")
  awk -v r="$released" -v m="$making" -v o="$order" \
    'BEGIN { printf "release of the list in %s order: %.3f x its making\n", o, r / m }'
done

# The measurements and the comparisons, each run by the command given (none offscreen).
measure() {
  local generation listing command
  for listed in unlisted listed; do
    generation=$("$@" "$bench" generate 1000000 250 "$listed" 2>/dev/null)
    echo "$generation"
    awk -v g="$making" -v w="$(sed -n 's/.*listed: \([0-9.]*\) ms$/\1/p' <<<"$generation")" -v l="$listed" \
      'BEGIN { printf "generation in the window, %s: %.2f x bench_generator\n", l, w / g }'
  done
  listing=$("$@" "$bench" listing 1000000 5 2>/dev/null)
  command=$("$@" "$bench" command 1000000 250 2>/dev/null)
  echo "$listing"
  echo "$command"
  local median whole sort
  median=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$listing")
  whole=$(sed -n 's/^whole command, listing painted: \([0-9]*\) ms.*/\1/p' <<<"$command")
  sort=$(sed -n 's/.* en \([0-9]*\) ms (Hors affichage du résultat)$/\1/p' <<<"$command")
  awk -v g="$making" -v s="$sort" -v l="$median" -v w="$whole" 'BEGIN {
    parts = g + s + l
    printf "essential parts: making %.1f + sort %d + listing %.1f = %.1f ms; whole command %d ms = %.2f x\n",
      g, s, l, parts, w, w / parts }'
}

echo "== offscreen platform"
QT_QPA_PLATFORM=offscreen measure

if command -v xvfb-run >/dev/null; then
  echo "== X11 on Xvfb"
  QT_QPA_PLATFORM=xcb measure xvfb-run --auto-servernum "--server-args=-screen 0 1280x1024x24 -noreset"
fi
