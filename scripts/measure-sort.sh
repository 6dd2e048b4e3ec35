#!/usr/bin/env bash
# The sort command against GNU sort, side by side in one run, on files made by `ombrelis-cli generate`:
# output to a file with -o on the same disk (the figure that counts) and to /dev/null, byte-identical
# outputs checked with cmp, medians of alternated runs, peak memory against the file's size. Then
# the sort kernel in memory against the window's sequential bucket sort, its scaling from one core to
# all, and everything again on two cores (taskset -c 0,1) against the window's routine.
#
#   scripts/measure-sort.sh [DIRECTORY]     (default: build/measure; it needs some 8 GB free)
#   RUNS=5 SIZES="1000000x250" BIN=build/release/bin scripts/measure-sort.sh
set -euo pipefail

cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
cli=$bin/ombrelis-cli
dir=${1:-build/measure}
runs=${RUNS:-3}
sizes=${SIZES:-"1000000x250 10000000x250 10000000x25"}
cores=$(nproc)
mkdir -p "$dir"
[ -x "$cli" ] || { echo "build the release first: cmake --preset release && cmake --build --preset release" >&2; exit 1; }

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $cores cores," \
  "$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo); load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Disk of $dir: $(df -h --output=source,fstype "$dir" | tail -1 | tr -s ' ')"
echo "GNU sort: $(sort --version | head -1); runs: $runs, alternated; times are medians"

# Runs a command under /usr/bin/time; prints "seconds peak-KiB".
timed() {
  local report
  report=$(mktemp)
  /usr/bin/time -f "%e %M" -o "$report" "$@"
  cat "$report"
  rm -f "$report"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Alternates two commands RUNS times; prints their median times and greatest peaks.
# Each command is a string, run by bash; OUT1 and OUT2 stand for their own output files.
compare() {
  local ours=$1 theirs=$2 a=() b=() ma=0 mb=0
  for _ in $(seq "$runs"); do
    rm -f "$dir/out1" "$dir/out2"
    read -r t m < <(timed bash -c "${ours//OUT/$dir/out1}")
    a+=("$t"); ma=$((m > ma ? m : ma))
    read -r t m < <(timed bash -c "${theirs//OUT/$dir/out2}")
    b+=("$t"); mb=$((m > mb ? m : mb))
  done
  echo "$(printf '%s\n' "${a[@]}" | median) $ma $(printf '%s\n' "${b[@]}" | median) $mb"
}

report() {  # label, name of the second command, file size, "ours peak theirs peak"
  local label=$1 other=$2 bytes=$3
  read -r t1 m1 t2 m2 <<<"$4"
  awk -v l="$label" -v o="$other" -v t1="$t1" -v m1="$m1" -v t2="$t2" -v m2="$m2" -v b="$bytes" 'BEGIN {
    printf "  %-30s ours %6.2f s (peak %.2f x the file)   %s %6.2f s (peak %.2f x)   ratio %5.1f x\n",
      l, t1, m1 * 1024 / b, o, t2, m2 * 1024 / b, t2 / (t1 > 0 ? t1 : 0.001) }'
}

for size in $sizes; do
  count=${size%x*}
  length=${size#*x}
  input=$dir/lines-$size.txt
  [ -s "$input" ] || "$cli" generate --count "$count" --length "$length" --seed 1 >"$input"
  bytes=$(stat -c %s "$input")
  echo
  echo "$count lines of $length letters ($((bytes / 1000000)) MB), $input"
  cat "$input" >/dev/null  # in the page cache for both
  report "-o FILE, all cores" GNU "$bytes" "$(compare \
    "$cli sort -o OUT $input" \
    "LC_ALL=C sort -s --parallel=$cores -o OUT $input")"
  cmp "$dir/out1" "$dir/out2" && echo "  outputs identical (cmp)"
  # Neither flushes a new file to the disk: both then, for the time until it is there.
  report "-o FILE, then sync FILE" GNU+sync "$bytes" "$(compare \
    "$cli sort -o OUT $input && sync OUT" \
    "LC_ALL=C sort -s --parallel=$cores -o OUT $input && sync OUT")"
  report "> /dev/null, all cores" GNU "$bytes" "$(compare \
    "$cli sort $input > /dev/null" \
    "LC_ALL=C sort -s --parallel=$cores $input > /dev/null")"
  report "-o FILE, cores 0,1" window "$bytes" "$(compare \
    "taskset -c 0,1 $cli sort -o OUT $input" \
    "taskset -c 0,1 $cli sort --algorithm ombrelis -o OUT $input")"
  rm -f "$dir/out1" "$dir/out2"
done

# The kernel alone, the list in memory: medians of the bench's own runs.
kernel() {  # taskset cores, algorithms, count, length
  local json=$dir/kernel.json
  taskset -c "$1" "$cli" bench --algorithm "$2" --count "$3" --length "$4" --runs "$runs" --seed 1 \
    --json "$json" >/dev/null
  python3 -c 'import json, sys
for a in json.load(open(sys.argv[1]))["algorithms"]: print(a["name"], a["median_ns"] / 1e6)' "$json"
}

echo
echo "Sort kernel in memory, 10000000 x 250, all cores (ombrelis-cli bench, median of $runs):"
kernel "0-$((cores - 1))" ombrelis,ombrelis-parallel 10000000 250 |
  awk '{ t[NR] = $2; printf "  %-20s %9.1f ms\n", $1, $2 } END { printf "  parallel is %.1f x faster\n", t[1] / t[2] }'
echo "Scaling (ombrelis-parallel, 10000000 x 250, taskset -c 0-(N-1)):"
for n in 1 2 4 8 "$cores"; do
  [ "$n" -le "$cores" ] || continue
  kernel "0-$((n - 1))" ombrelis-parallel 10000000 250 | awk -v n="$n" '{ printf "  %2d cores %9.1f ms\n", n, $2 }'
done
echo "On cores 0,1, 1000000 x 250 and 10000000 x 25:"
for size in 1000000x250 10000000x25; do
  kernel 0,1 ombrelis,ombrelis-parallel "${size%x*}" "${size#*x}" |
    awk -v s="$size" '{ printf "  %-12s %-20s %9.1f ms\n", s, $1, $2 }'
done
