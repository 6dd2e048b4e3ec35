#!/usr/bin/env bash
# Times "ombrelis-cli sort" with sort(1)'s keys and orderings against GNU sort on every core, in the
# same run, runs of the two alternating, each writing a file with -o; checks with cmp that both wrote
# the same bytes. The inputs: COUNT lines of "word,integer,decimal,month" (words from
# /usr/share/dict/american-english) under LC_ALL=C, sorted in memory, then with -S at a tenth of the file (the
# runs and their merge); COUNT version strings ("word-1.2.3", some with "~rc1" or "-beta2", some with
# a file suffix) under -V; then, under fr_FR.UTF-8, the default order on the word list repeated and
# shuffled. Prints the median wall seconds and peak resident megabytes of each.
#
#   cli/bench/keyed-sort.sh [path/to/ombrelis-cli]
#   COUNT (5000000), RUNS (3), FOLDER (a temporary folder, removed at the end) and REPLACE (see
#   timed-runs.sh) in the environment.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C

cli=$(realpath "${1:-build/release/bin/ombrelis-cli}")
count=${COUNT:-5000000}
runs=${RUNS:-3}
folder=${FOLDER:-$(mktemp -d)}
threads=$(nproc)
[ -r /usr/share/dict/american-english ] || { echo "/usr/share/dict/american-english manque (paquet wamerican)" >&2; exit 1; }
source cli/bench/timed-runs.sh

fields="$folder/fields.txt"
LC_ALL=C awk -v count="$count" 'BEGIN { srand(7); split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", month, " ") }
  { words[n++] = $0 }
  END { for (i = 0; i < count; i++)
          printf "%s,%d,%.3f,%s\n", words[int(rand() * n)], int(rand() * 2000000) - 1000000,
                 (rand() - 0.5) * 1e6, month[1 + int(rand() * 12)] }' /usr/share/dict/american-english >"$fields"
versions="$folder/versions.txt"
LC_ALL=C awk -v count="$count" 'BEGIN { srand(11); split("alpha beta rc pre", tag, " "); split(".tar.gz .tar.xz .deb .zip", ext, " ") }
  { words[n++] = $0 }
  END { for (i = 0; i < count; i++) {
          v = sprintf("%s-%d.%d.%d", words[int(rand() * n)], int(rand() * 20), int(rand() * 100), int(rand() * 1000))
          r = rand()
          if (r < 0.2) v = v "~" tag[1 + int(rand() * 4)] int(rand() * 5)
          else if (r < 0.4) v = v "-" tag[1 + int(rand() * 4)] int(rand() * 5)
          if (rand() < 0.3) v = v ext[1 + int(rand() * 4)]
          print v } }' /usr/share/dict/american-english >"$versions"
words="$folder/words.txt"
for _ in $(seq 1 $(( (count + 99999) / 100000 ))); do cat /usr/share/dict/american-english; done | shuffled >"$words"

echo "$count lignes « mot,entier,décimal,mois » ($(du -h "$fields" | cut -f1)), $threads fils, $runs essais alternés"
compare C "$fields" -t, -k2,2n
compare C "$fields" -t, -k1,1
compare C "$fields" -t, -k3,3g
compare C "$fields" -t, -k4,4M -k2,2n
compare C "$fields" -n
compare C "$fields" -f
compare C "$fields" -t, -k1,1 -u
tenth="$(( $(stat -c %s "$fields") / 10240 ))K"
echo "les mêmes avec -S $tenth (un dixième du fichier)"
compare C "$fields" -S "$tenth" -t, -k2,2n
compare C "$fields" -S "$tenth" -t, -k1,1
compare C "$fields" -S "$tenth" -t, -k3,3g
compare C "$fields" -S "$tenth" -t, -k4,4M -k2,2n
compare C "$fields" -S "$tenth" -n
compare C "$fields" -S "$tenth" -f
compare C "$fields" -S "$tenth" -t, -k1,1 -u
echo "$count versions ($(du -h "$versions" | cut -f1))"
compare C "$versions" -V
compare C "$versions" -S "$(( $(stat -c %s "$versions") / 10240 ))K" -V
echo "$(wc -l <"$words") mots de /usr/share/dict/american-english, mélangés"
compare fr_FR.UTF-8 "$words"
