#!/usr/bin/env bash
# --parallel=2 on a large file (1,000,000 lines of 250 letters by default): checks that the sort
# command never holds more than 3 threads (cli/tests/thread_bound.py, reading /proc/PID/status while
# it runs), then times "sort --parallel=2 -o OUT" pinned to two cores against another build of the
# command, runs alternating, and checks that both write the same bytes.
#
#   cli/bench/parallel-bound.sh [path/to/ombrelis-cli [path/to/other/ombrelis-cli]]
#   COUNT, LENGTH, RUNS, CORES (for taskset, 0,1 by default) and DIR (for the files) in the
#   environment change the defaults. Without another build, only the bound is checked.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C  # plain decimal points in the clock readings and the arithmetic below

cli=${1:-build/release/bin/ombrelis-cli}
other=${2:-}
count=${COUNT:-1000000}
length=${LENGTH:-250}
runs=${RUNS:-5}
cores=${CORES:-0,1}
dir=${DIR:-${TMPDIR:-/tmp}}
[ -x "$cli" ] || { echo "$cli introuvable : construisez d'abord build/release" >&2; exit 1; }

python3 cli/tests/thread_bound.py "$cli" --count "$count" --length "$length" --parallel 2
[ -n "$other" ] || exit 0

work=$(mktemp -d "$dir/ombrelis-parallel-bound.XXXXXX")
trap 'rm -rf "$work"' EXIT
input=$work/input.txt
"$cli" generate --count "$count" --length "$length" --seed 1 >"$input"

builds=("$cli" "$other")
declare -A seconds
# One run of build k: its wall seconds appended to its list.
measure() {
  local k=$1 start end
  start=$EPOCHREALTIME
  taskset -c "$cores" "${builds[$k]}" sort --parallel=2 -o "$work/out-$k.txt" "$input"
  end=$EPOCHREALTIME
  seconds[$k]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') "
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The two builds alternate, so that a change in the machine's load touches them alike.
for _ in $(seq "$runs"); do
  for k in 0 1; do measure "$k"; done
done
cmp -s "$work/out-0.txt" "$work/out-1.txt" || { echo "Les sorties des deux builds diffèrent" >&2; exit 1; }

echo "Fichier : $count chaînes de $length caractères ; taskset -c $cores ; $runs essais alternés"
for k in 0 1; do
  echo "${builds[$k]} sort --parallel=2 -o OUT : médiane $(echo "${seconds[$k]}" | median) s (${seconds[$k]% })"
done
