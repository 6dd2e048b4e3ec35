#!/usr/bin/env bash
# Times "ombrelis-cli sort" in the locale's default order against GNU sort on every core, in the same
# run, runs of the two alternating, each writing a file with -o; checks with cmp that both wrote the
# same bytes. Under fr_FR.UTF-8, en_US.UTF-8 and fr_FR.ISO-8859-1, the inputs: the French word list
# (/usr/share/dict/french) ten times, shuffled; 2,000,000 words, 1,000,000 lines of 250 letters and
# 10,000,000 paths from "ombrelis-cli generate"; in ISO-8859-1, the same converted by iconv (the
# characters that Latin-1 lacks left out). Prints the median wall seconds and peak resident
# megabytes of each.
#
#   cli/bench/locale-sort.sh [path/to/ombrelis-cli]
#   RUNS (3), SCALE (1: a fraction such as 0.1 shortens every list), FOLDER (a temporary folder,
#   removed at the end) and REPLACE (see timed-runs.sh) in the environment.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C

cli=$(realpath "${1:-build/release/bin/ombrelis-cli}")
runs=${RUNS:-3}
scale=${SCALE:-1}
folder=${FOLDER:-$(mktemp -d)}
threads=$(nproc)
[ -r /usr/share/dict/french ] || { echo "/usr/share/dict/french manque (paquet wfrench)" >&2; exit 1; }
source cli/bench/timed-runs.sh

scaled() { LC_ALL=C awk -v n="$1" -v s="$scale" 'BEGIN { printf "%d", n * s }'; }

# awk reads the ten copies itself and stops at the count: a cat cut short there would die of SIGPIPE,
# which pipefail makes the whole script fail whenever SCALE shortens the list.
awk -v n="$(scaled $(( $(wc -l </usr/share/dict/french) * 10 )))" 'NR > n { exit } 1' \
  $(printf '/usr/share/dict/french %.0s' $(seq 10)) | shuffled >"$folder/french.utf8"
"$cli" generate --kind words --count "$(scaled 2000000)" --seed 1 >"$folder/words.utf8"
"$cli" generate --kind letters --count "$(scaled 1000000)" --length 250 --seed 1 >"$folder/letters.utf8"
"$cli" generate --kind paths --count "$(scaled 10000000)" --seed 1 >"$folder/paths.utf8"
for list in french words letters paths; do
  iconv -c -f UTF-8 -t ISO-8859-1 "$folder/$list.utf8" >"$folder/$list.latin1" || true
done

echo "$threads fils, $runs essais alternés, charge $(cut -d' ' -f1-3 /proc/loadavg)"
for locale in fr_FR.UTF-8 en_US.UTF-8 fr_FR.ISO-8859-1; do
  suffix=utf8
  [ "$locale" = fr_FR.ISO-8859-1 ] && suffix=latin1
  for list in french words letters paths; do
    echo "$list : $(wc -l <"$folder/$list.$suffix") lignes ($(du -h "$folder/$list.$suffix" | cut -f1))"
    compare "$locale" "$folder/$list.$suffix"
  done
done
