#!/usr/bin/env bash
# Measures the window in the release build: its generator, the listing ticked and not, set against
# bench_generator's making of the same list; listing a million strings until painted, and one whole
# Ombrelis command at 1,000,000 x 250 with the listing ticked, with its peak memory. The command is
# set against the sum of its essential parts measured in the same run: making the list
# (bench_generator), the sort's own time (from the result line) and the listing's median. Releasing
# the list is set against its making. bench_generator's figures are the medians of RUNS repetitions
# (5 unless set); generation and the whole command are the medians of RUNS fresh processes, as one
# process alone can be off by a third on a busy machine. The first command of a process meets fresh
# memory, which bench_generator's repetitions do not; so the later commands of one window, RUNS
# after a first, are set against the same parts too, like for like. Runs on Qt's offscreen platform, and on a
# virtual X display too when xvfb-run is there.
# Usage: [RUNS=n] scripts/measure-window.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench=$build/bin/bench_window
runs=${RUNS:-5}

# Milliseconds of one benchmark of bench_generator, the median of its repetitions.
generator_ms() { awk -v name="$1" '$1 ~ "^" name "/.*_median$" { print $2 }' <<<"$generator"; }

# The median of numbers given one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The numbers given one a line, smallest first, on one line.
in_order() { sort -g | paste -sd ' '; }

# The output of RUNS fresh processes of the command given, one after the other.
repeat() { for ((run = 0; run < runs; ++run)); do "$@" || return; done; }

echo "== making and releasing the list (bench_generator)"
generator=$("$build/bin/bench_generator" --benchmark_filter='NewRandomStringList|ReleaseList' \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true 2>/dev/null)
grep '^BM_.*_median ' <<<"$generator"
making=$(generator_ms BM_NewRandomStringList)
for order in made sorted; do
  released=$(generator_ms "BM_ReleaseList/$order")
  awk -v r="$released" -v m="$making" -v o="$order" \
    'BEGIN { printf "release of the list in %s order: %.3f x its making\n", o, r / m }'
done

# The measurements and the comparisons, each run by the command given (none offscreen).
measure() {
  local generations generation listing commands whole sort
  for listed in unlisted listed; do
    generations=$(repeat "$@" "$bench" generate 1000000 250 "$listed" 2>/dev/null |
      sed -n 's/.*listed: \([0-9.]*\) ms$/\1/p')
    generation=$(median <<<"$generations")
    echo "generation of 1000000 strings in the window, $listed: median $generation ms" \
      "($(in_order <<<"$generations") ms)"
    awk -v g="$making" -v w="$generation" -v l="$listed" \
      'BEGIN { printf "generation in the window, %s: %.2f x bench_generator\n", l, w / g }'
  done
  listing=$("$@" "$bench" listing 1000000 5 2>/dev/null)
  echo "$listing"
  commands=$(repeat "$@" "$bench" command 1000000 250 2>/dev/null)
  grep -m 1 'Hors affichage' <<<"$commands"
  whole=$(sed -n 's/^whole command, listing painted: \([0-9]*\) ms.*/\1/p' <<<"$commands")
  sort=$(sed -n 's/.* en \([0-9]*\) ms (Hors affichage du résultat)$/\1/p' <<<"$commands")
  echo "whole command: median $(median <<<"$whole") ms ($(in_order <<<"$whole") ms);" \
    "sort: median $(median <<<"$sort") ms ($(in_order <<<"$sort") ms)"
  sed -n 's/^after the command: VmHWM: \([0-9]*\) kB$/\1/p' <<<"$commands" |
    awk 'max < $1 { max = $1 } END { printf "peak memory of the command, largest of the runs: VmHWM %d kB\n", max }'
  local listed_ms
  listed_ms=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$listing")
  against_parts "first command of a process" "$(median <<<"$sort")" "$listed_ms" "$(median <<<"$whole")"
  commands=$("$@" "$bench" command 1000000 250 $((runs + 1)) 2>/dev/null)
  whole=$(sed -n 's/^later command, listing painted: \([0-9]*\) ms.*/\1/p' <<<"$commands")
  sort=$(sed -n 's/.* en \([0-9]*\) ms (Hors affichage du résultat)$/\1/p' <<<"$commands" | tail -n +2)
  echo "later commands of one window: median $(median <<<"$whole") ms ($(in_order <<<"$whole") ms);" \
    "sort: median $(median <<<"$sort") ms"
  against_parts "later commands" "$(median <<<"$sort")" "$listed_ms" "$(median <<<"$whole")"
}

# A whole command set against its essential parts: label, sort, listing and whole milliseconds.
against_parts() {
  awk -v label="$1" -v g="$making" -v s="$2" -v l="$3" -v w="$4" 'BEGIN {
    parts = g + s + l
    printf "%s: essential parts making %.1f + sort %.1f + listing %.1f = %.1f ms; whole command %.1f ms = %.2f x\n",
      label, g, s, l, parts, w, w / parts }'
}

echo "== offscreen platform"
QT_QPA_PLATFORM=offscreen measure

if command -v xvfb-run >/dev/null; then
  echo "== X11 on Xvfb"
  QT_QPA_PLATFORM=xcb measure xvfb-run --auto-servernum "--server-args=-screen 0 1280x1024x24 -noreset"
fi
