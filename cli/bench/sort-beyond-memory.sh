#!/usr/bin/env bash
# Sorts a file larger than the memory budget with "ombrelis-cli sort -S" and with GNU sort given the
# same budget, temporary directory and threads, runs alternating; checks that both write the same
# bytes and reports the wall time and the peak memory of each against the budget. The file (4 GB of
# the window's strings by default) and the outputs are removed at the end.
#
#   cli/bench/sort-beyond-memory.sh [path/to/ombrelis-cli]
#   SIZE (bytes of input), BUDGET (-S), THREADS, RUNS and DIR (for the files) in the environment
#   change the defaults; INPUT names a file to sort instead of the generated one, which is kept.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C  # plain decimal points in the clock readings and the arithmetic below

cli=${1:-build/release/bin/ombrelis-cli}
size=${SIZE:-4000000000}
budget=${BUDGET:-500M}
threads=${THREADS:-$(nproc)}
runs=${RUNS:-3}
dir=${DIR:-${TMPDIR:-/tmp}}
length=250
count=$((size / (length + 1)))
[ -x /usr/bin/time ] || { echo "/usr/bin/time manque : lancez scripts/setup.sh" >&2; exit 1; }
[ -x "$cli" ] || { echo "$cli introuvable : construisez d'abord build/release" >&2; exit 1; }

# The input, two outputs and the temporary runs of one sort at a time, with room to spare.
[ -z "${INPUT:-}" ] || size=$(stat -c %s "$INPUT")
free=$(df --output=avail -B1 "$dir" | tail -1)
needed=$((size * 5))
if [ "$free" -lt "$needed" ]; then
  echo "Place insuffisante dans $dir : $free octets libres, $needed nécessaires" >&2
  exit 1
fi

work=$(mktemp -d "$dir/ombrelis-beyond-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
input=${INPUT:-$work/input.txt}
[ -n "${INPUT:-}" ] || "$cli" generate --count "$count" --length "$length" --seed 1 >"$input"

names=("ombrelis-cli sort -S $budget --parallel=$threads" "LC_ALL=C sort -s -S $budget --parallel=$threads")
commands=("$cli sort -S $budget --parallel=$threads -T $work" "env LC_ALL=C sort -s -S $budget --parallel=$threads -T $work")
outputs=("$work/ours.txt" "$work/gnu.txt")
declare -A seconds peak

# One run: wall seconds and peak resident kilobytes, appended to the command's lists.
measure() {
  local k=$1 start end
  start=$EPOCHREALTIME
  # shellcheck disable=SC2086 # the command is split into words on purpose
  /usr/bin/time -f %M -o "$work/rss" ${commands[$k]} -o "${outputs[$k]}" "$input"
  end=$EPOCHREALTIME
  seconds[$k]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') "
  peak[$k]+="$(cat "$work/rss") "
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { tr ' ' '\n' | grep . | sort -g | tail -1; }

for _ in $(seq "$runs"); do
  for k in 0 1; do measure "$k"; done
  cmp -s "${outputs[0]}" "${outputs[1]}" || { echo "Les sorties diffèrent" >&2; exit 1; }
done

budgetBytes=$(numfmt --from=iec "$budget")
echo "Fichier : ${INPUT:-$count chaînes de $length caractères}, $(stat -c %s "$input") octets ; budget -S $budget ($budgetBytes octets)"
echo "Machine : $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cœurs ; médiane de $runs essais"
ours=$(echo "${seconds[0]}" | median)
for k in 0 1; do
  s=$(echo "${seconds[$k]}" | median)
  kb=$(echo "${peak[$k]}" | largest)
  awk -v name="${names[$k]}" -v s="$s" -v ours="$ours" -v kb="$kb" -v budget="$budgetBytes" -v all="${seconds[$k]}" \
    'BEGIN { printf "%-44s %7.2f s  %5.2f x  (essais : %s)  mémoire max %7d Kio (%.2f x le budget)\n", name, s, s / ours, all, kb, kb * 1024 / budget }'
done
# The spread of our runs, and our peak against the budget and its allowance (a tenth, at least 8 MiB).
awk -v all="${seconds[0]}" -v kb="$(echo "${peak[0]}" | largest)" -v budget="$budgetBytes" 'BEGIN {
  n = split(all, t, " "); lo = hi = t[1]; for (i = 2; i <= n; ++i) { if (t[i] < lo) lo = t[i]; if (t[i] > hi) hi = t[i] }
  allowance = budget / 10 > 8388608 ? budget / 10 : 8388608
  printf "Nos essais : max/min %.2f ; mémoire max %s le budget plus sa marge (%d Kio)\n", hi / lo,
         kb * 1024 <= budget + allowance ? "dans" : "AU-DELÀ DE", (budget + allowance) / 1024 }'

if cmp -s "${outputs[0]}" "${outputs[1]}"; then
  echo "Sorties identiques octet pour octet"
else
  echo "Les sorties diffèrent" >&2
  exit 1
fi
