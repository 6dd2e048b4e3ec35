#!/usr/bin/env bash
# The external sort's figures beside GNU sort: a file of 10,000,000 lines of 250 letters (2.5 GB) and
# a file of about 4.3 GB whose parts are letters, DNA, words, paths and lines repeated from a few
# (so that the line lengths change from one run to the next), each sorted with -S at a tenth of the
# file and at 300M on every core, against "LC_ALL=C sort -s" with the same budget and --parallel:
# the median of RUNS alternated runs (5 by default), our max/min, byte-identical outputs, the peak
# memory against the budget and its allowance (cli/bench/sort-beyond-memory.sh). Then -S1K on 1 MB
# of tiny lines. The files go to DIR (TMPDIR, then /tmp, by default) and are removed at the end.
#
#   scripts/measure-external.sh [path/to/ombrelis-cli]
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

cli=${1:-build/release/bin/ombrelis-cli}
dir=${DIR:-${TMPDIR:-/tmp}}
export RUNS=${RUNS:-5} THREADS=${THREADS:-$(nproc)} DIR=$dir
[ -x "$cli" ] || { echo "$cli introuvable : construisez d'abord build/release" >&2; exit 1; }

work=$(mktemp -d "$dir/ombrelis-external.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cli" generate --count 10000000 --length 250 --seed 1 >"$work/letters"
{
  "$cli" generate --kind letters --count 4000000 --length 250 --seed 2
  "$cli" generate --kind dna --count 4000000 --length 200 --seed 3
  "$cli" generate --kind words --count 80000000 --seed 4
  "$cli" generate --kind paths --count 16000000 --seed 5
  "$cli" generate --kind few-distinct --count 8000000 --length 120 --seed 6
} >"$work/mixed"
"$cli" generate --count 250000 --length 3 --seed 7 >"$work/tiny"

for name in letters mixed; do
  tenth=$(($(stat -c %s "$work/$name") / 10 / 1048576))M
  for budget in "$tenth" 300M; do
    echo "== $name, -S $budget"
    INPUT=$work/$name BUDGET=$budget cli/bench/sort-beyond-memory.sh "$cli"
  done
done
echo "== 1 MB de lignes de 3 caractères, -S 1K"
INPUT=$work/tiny BUDGET=1K cli/bench/sort-beyond-memory.sh "$cli"
