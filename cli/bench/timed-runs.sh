# What the scripts that time "ombrelis-cli sort" against GNU sort share, sourced by them: the runs
# alternated, their medians, the peak resident memory, and the cmp of the two outputs. The script
# sets cli, runs, threads and folder first, and keeps its own locale C, whose decimal point the clock
# readings use. Sourcing checks the tools, makes the folder and removes it at the end.

[ -x /usr/bin/time ] || { echo "/usr/bin/time manque : lancez scripts/setup.sh" >&2; exit 1; }
[ -x "$cli" ] || { echo "$cli introuvable : construisez d'abord build/release" >&2; exit 1; }
mkdir -p "$folder"
trap 'rm -rf "$folder"' EXIT

rss="$folder/rss"

# The lines of the standard input in an order drawn from a fixed seed, so that every run of a script
# sorts the same list, whatever its length (shuf's random source runs out on a short one).
shuffled() { awk 'BEGIN { srand(7) } { printf "%.9f\t%s\n", rand(), $0 }' | sort -t"$(printf '\t')" -k1,1 | cut -f2-; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run of a command to a file under a locale: "seconds kilobytes". The script's own locale stays
# C, whose decimal point the clock readings use. Each run writes a new file, as a first run would:
# "ombrelis-cli sort -o" flushes a file it replaces to the disk before the rename, which GNU sort
# does not, and that wait is the disk's, not the sort's. REPLACE=1 keeps the previous output, to
# time replacing a file.
timed() {
  local locale=$1 out=$2 start end
  shift 2
  [ "${REPLACE:-0}" = 1 ] || rm -f "$out"
  start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$rss" env LC_ALL="$locale" "$@" -o "$out"
  end=$EPOCHREALTIME
  echo "$(LC_ALL=C awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(cat "$rss")"
}

# locale, input, then the options shared by both.
compare() {
  local locale=$1 input=$2
  shift 2
  local ours_s="" ours_k="" gnu_s="" gnu_k="" result
  for _ in $(seq "$runs"); do
    result=$(timed "$locale" "$folder/ours" "$cli" sort --parallel="$threads" "$@" "$input")
    ours_s+="${result% *} " ours_k+="${result#* } "
    result=$(timed "$locale" "$folder/gnu" sort --parallel="$threads" "$@" "$input")
    gnu_s+="${result% *} " gnu_k+="${result#* } "
  done
  local same=identique
  cmp -s "$folder/ours" "$folder/gnu" || same=DIFFÉRENT
  local o g
  o=$(median <<<"$ours_s") g=$(median <<<"$gnu_s")
  printf '%-12s %-34s ombrelis %7.3f s %6d Mo   GNU %7.3f s %6d Mo   %5.1f×   %s\n' "$locale" "$*" "$o" \
    $(( $(median <<<"$ours_k") / 1024 )) "$g" $(( $(median <<<"$gnu_k") / 1024 )) \
    "$(LC_ALL=C awk -v o="$o" -v g="$g" 'BEGIN { print g / o }')" "$same"
}

