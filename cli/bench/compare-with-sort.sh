#!/usr/bin/env bash
# Times "ombrelis-cli sort" against GNU sort on a file of the window's kind (1,000,000 strings of
# 250 letters by default), checks that both write the same bytes, and compares the peak memory of
# the sort with the size of the file.
#
#   cli/bench/compare-with-sort.sh [path/to/ombrelis-cli]
#   COUNT, LENGTH, RUNS and FILE in the environment change the defaults.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C  # plain decimal points in the clock readings and the arithmetic below

cli=${1:-build/release/bin/ombrelis-cli}
count=${COUNT:-1000000}
length=${LENGTH:-250}
runs=${RUNS:-5}
file=${FILE:-${TMPDIR:-/tmp}/ombrelis-${count}x${length}.txt}
[ -x /usr/bin/time ] || { echo "/usr/bin/time manque : lancez scripts/setup.sh" >&2; exit 1; }
[ -x "$cli" ] || { echo "$cli introuvable : construisez d'abord build/release" >&2; exit 1; }
[ -s "$file" ] || "$cli" generate --count "$count" --length "$length" --seed 1 >"$file"

names=("ombrelis-cli sort --depth $length" "LC_ALL=C sort -s --parallel=1" "LC_ALL=C sort -s")
commands=("$cli sort --depth $length" "env LC_ALL=C sort -s --parallel=1" "env LC_ALL=C sort -s")
declare -A seconds peak
rss=$(mktemp)
trap 'rm -f "$rss"' EXIT

# One run: wall seconds and peak resident kilobytes, appended to the command's lists.
measure() {
  local k=$1 start end
  start=$EPOCHREALTIME
  # shellcheck disable=SC2086 # the command is split into words on purpose
  /usr/bin/time -f %M -o "$rss" ${commands[$k]} "$file" >/dev/null
  end=$EPOCHREALTIME
  seconds[$k]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') "
  peak[$k]+="$(cat "$rss") "
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { tr ' ' '\n' | grep . | sort -g | tail -1; }

# The runs of the three commands alternate, so that a change in the machine's load touches them alike.
for _ in $(seq "$runs"); do
  for k in 0 1 2; do measure "$k"; done
done

bytes=$(stat -c %s "$file")
echo "Fichier : $file ($count chaînes de $length caractères, $bytes octets)"
echo "Machine : $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cœurs ; médiane de $runs essais"
ours=$(echo "${seconds[0]}" | median)
for k in 0 1 2; do
  s=$(echo "${seconds[$k]}" | median)
  kb=$(echo "${peak[$k]}" | largest)
  awk -v name="${names[$k]}" -v s="$s" -v ours="$ours" -v kb="$kb" -v bytes="$bytes" \
    'BEGIN { printf "%-36s %6.3f s  %5.2f x  mémoire max %7d Kio (%.2f x le fichier)\n", name, s, s / ours, kb, kb * 1024 / bytes }'
done

if cmp -s <("$cli" sort --depth "$length" "$file") <(LC_ALL=C sort -s "$file"); then
  echo "Sorties identiques octet pour octet à celle de LC_ALL=C sort -s"
else
  echo "Les sorties diffèrent de celle de LC_ALL=C sort -s" >&2
  exit 1
fi
