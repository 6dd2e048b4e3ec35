#!/usr/bin/env bash
# Compares two builds of the programs on the figures of docs/benchmarks.md: the same commands, the
# same inputs and the same cores for both, the old and the new build run alternately (old, new, new,
# old, old, new, ...) so that a change in the machine's load touches both alike. Prints, for every
# figure, the old and the new medians, their ratio, and in how many of the pairs the new build took
# more.
#
#   scripts/compare-builds.sh OLD_BIN_DIR NEW_BIN_DIR [GROUP...]
#
# Groups, with about how long each takes here at the default pairs (the first five by default):
#   bench              ombrelis-cli bench, the window's sort against std::sort and std::stable_sort
#                      (1 core; 3 min)
#   sort               ombrelis-cli sort on files of 1,000,000 x 250 and 10,000,000 x 25 (SIZES): -o FILE,
#                      then sync, to /dev/null, on CORES and on 0,1, one thread; peak memory (2 min)
#   window             bench_window offscreen: generation, listing, the whole command, its peak memory
#                      (2 min)
#   bench_line_io      on a file in DIR (CORES; 1 min)
#   examples           the bench examples of README.md (1 core) and docs/cli.md (fr_FR, --check, CORES;
#                      1 min)
#   quicksort          ombrelis-cli bench under fr_FR, the prefix QuickSort against the bucket sort
#                      (1 core; 4 min)
#   kernel             ombrelis-cli bench of ombrelis and ombrelis-parallel at 10,000,000 x 250 on CORES,
#                      the parallel engine's scaling, and both on cores 0,1 (5 min)
#   kinds              ombrelis-cli bench of every algorithm but the QuickSort on every data kind (CORES;
#                      15 min at PAIRS=3)
#   bench_bucket_sort  all of it (1 core; 4 min)
#   bench_generator    all of it (1 core; 3 min)
#   bench_quicksort    the filters of the benchmark page (1 core; 15 min)
#
# PAIRS (5) alternations, 3 for the Google Benchmark programs, which repeat 5 times each (GB_PAIRS);
# CORE (10) for the one-thread figures, CORES (10-14) for the others, TWO_CORES (0,1); DIR
# (build/compare) for the files, removed at the end unless KEEP is set; KINDS, the data kinds of the
# kinds group. A figure whose runs fall into
# two groups (fresh memory that the system is slow to hand out stalls some runs of the parallel
# engine by a factor of two) needs more pairs than five before its medians mean anything.
set -euo pipefail
export LC_ALL=C  # plain decimal points in the clock readings and the arithmetic below

[ $# -ge 2 ] || { sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
groups=("${@:-bench sort window bench_line_io examples}")
read -ra groups <<<"${groups[*]}"
cd "$(dirname "$0")/.."
pairs=${PAIRS:-5}
gb_pairs=${GB_PAIRS:-3}
core=${CORE:-10}
cores=${CORES:-10-14}
two_cores=${TWO_CORES:-0,1}
dir=$(realpath -m "${DIR:-build/compare}")
sizes=${SIZES:-"1000000x250 10000000x25"}
mkdir -p "$dir"
results=$(mktemp "$dir/results.XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$dir"' EXIT
for bin in "$old" "$new"; do
  [ -x "$bin/ombrelis-cli" ] || { echo "$bin/ombrelis-cli introuvable" >&2; exit 1; }
done

# The medians of an ombrelis-cli bench, one "label<TAB>milliseconds" a line: label prefix, cores,
# then the bench's arguments after the binary.
cli_bench() {
  local label=$1 on=$2 json=$dir/bench.json
  shift 2
  taskset -c "$on" "$@" --json "$json" >/dev/null
  python3 -c 'import json, sys
for a in json.load(open(sys.argv[1]))["algorithms"]:
    print("%s %s\t%.2f" % (sys.argv[2], a["name"], a["median_ns"] / 1e6))' "$json" "$label"
}

# The medians of a Google Benchmark program's repetitions, milliseconds and the counters it reports
# beside them: cores, program and its arguments.
google_bench() {
  local on=$1
  shift
  taskset -c "$on" "$@" --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}
# Throughputs only restate the time.
standard = {"family_index", "per_family_instance_index", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time", "bytes_per_second", "items_per_second"}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    print("%s\t%.6g" % (b["run_name"], b["real_time"] * scale[b["time_unit"]]))
    for key, value in b.items():
        if key not in standard and isinstance(value, (int, float)):
            print("%s %s\t%.6g" % (b["run_name"], key, value))'
}

# Wall milliseconds and peak MB of one command run by bash: label, command.
timed() {
  local report=$dir/time.txt start end
  start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$report" bash -c "$2"
  end=$EPOCHREALTIME
  awk -v l="$1" -v a="$start" -v b="$end" 'BEGIN { printf "%s\t%.1f\n", l, (b - a) * 1000 }'
  awk -v l="$1" '{ printf "%s, peak MB\t%.1f\n", l, $1 / 1024 }' "$report"
}

measure_bench() {
  for depth in 250 3; do
    cli_bench "bench depth $depth:" "$core" "$1/ombrelis-cli" bench --algorithm ombrelis,std-sort,std-stable-sort \
      --count 1000000 --depth "$depth" --runs 5 --seed 1
  done
}

measure_quicksort() {
  for depth in 250 3; do
    LC_ALL=fr_FR.UTF-8 cli_bench "fr_FR bench depth $depth:" "$core" "$1/ombrelis-cli" bench \
      --algorithm quicksort,ombrelis --count 1000000 --depth "$depth" --runs 3 --seed 1
  done
}

measure_bench_bucket_sort() { google_bench "$core" "$1/bench_bucket_sort" --benchmark_repetitions=5; }
measure_bench_generator() { google_bench "$core" "$1/bench_generator" --benchmark_repetitions=5; }
measure_bench_quicksort() {
  google_bench "$core" "$1/bench_quicksort" --benchmark_repetitions=5 \
    --benchmark_filter='BM_AnsiCompareStr/|BM_IcuStrcollUtf8/|BM_CopyCost/(200|1000000)/|BM_BlockCopyAgainstMemcpy/(200|10000|100000)/'
}
measure_bench_line_io() {
  OMBRELIS_BENCH_DIR=$dir google_bench "$cores" "$1/bench_line_io" --benchmark_repetitions=3
}

measure_window() {
  local window=$1/bench_window commands
  export QT_QPA_PLATFORM=offscreen
  for listed in unlisted listed; do
    taskset -c "$cores" "$window" generate 1000000 250 "$listed" 2>/dev/null |
      sed -n "s/.*listed: \([0-9.]*\) ms$/window generation, $listed\t\1/p"
  done
  taskset -c "$cores" "$window" listing 1000000 5 2>/dev/null |
    sed -n 's/.*median \([0-9.]*\) ms.*/window listing 1000000, median of 5\t\1/p'
  commands=$(taskset -c "$cores" "$window" command 1000000 250 6 2>/dev/null)
  sed -n 's/^whole command, listing painted: \([0-9]*\) ms.*/window first command\t\1/p' <<<"$commands"
  sed -n 's/.* en \([0-9]*\) ms (Hors affichage du résultat)$/\1/p' <<<"$commands" |
    head -1 | sed 's/^/window first command, sort\t/'
  sed -n 's/^later command, listing painted: \([0-9]*\) ms.*/\1/p' <<<"$commands" |
    sort -g | awk '{ v[NR] = $1 } END { print "window later commands, median of " NR "\t" v[int((NR + 1) / 2)] }'
  sed -n 's/^after the command: VmHWM: \([0-9]*\) kB$/window command, peak MB\t\1/p' <<<"$commands" |
    awk -F'\t' '{ printf "%s\t%.1f\n", $1, $2 / 1024 }'
}

# Files of the sort group, made once by the new build and shared by both.
input_of() { echo "$dir/lines-$1.txt"; }
make_inputs() {
  for size in $sizes; do
    [ -s "$(input_of "$size")" ] || "$new/ombrelis-cli" generate --count "${size%x*}" --length "${size#*x}" \
      --seed 1 >"$(input_of "$size")"
  done
}

measure_sort() {
  local cli=$1/ombrelis-cli out=$dir/out-${1//\//_} input
  for size in $sizes; do
    input=$(input_of "$size")
    cat "$input" >/dev/null  # in the page cache
    rm -f "$out"
    timed "sort $size -o FILE, cores $cores" "taskset -c $cores $cli sort -o $out $input"
    rm -f "$out"
    timed "sort $size -o FILE then sync, cores $cores" "taskset -c $cores $cli sort -o $out $input && sync $out"
    timed "sort $size >/dev/null, cores $cores" "taskset -c $cores $cli sort $input >/dev/null"
    rm -f "$out"
    timed "sort $size -o FILE, cores $two_cores" "taskset -c $two_cores $cli sort -o $out $input"
    rm -f "$out"
    timed "sort $size --algorithm ombrelis -o FILE, cores $two_cores" \
      "taskset -c $two_cores $cli sort --algorithm ombrelis -o $out $input"
    timed "sort $size --depth ${size#*x} >/dev/null, core $core" "taskset -c $core $cli sort --depth ${size#*x} $input >/dev/null"
    rm -f "$out"
  done
}

measure_kernel() {
  local cli=$1/ombrelis-cli first=${cores%%[-,]*}
  cli_bench "kernel 10000000x250, cores $cores:" "$cores" "$cli" bench --algorithm ombrelis,ombrelis-parallel \
    --count 10000000 --length 250 --runs 3 --seed 1
  for on in "$first" "$first,$((first + 1))"; do
    cli_bench "kernel 10000000x250, cores $on:" "$on" "$cli" bench --algorithm ombrelis-parallel \
      --count 10000000 --length 250 --runs 3 --seed 1
  done
  for size in 1000000x250 10000000x25; do
    cli_bench "kernel $size, cores $two_cores:" "$two_cores" "$cli" bench --algorithm ombrelis,ombrelis-parallel \
      --count "${size%x*}" --length "${size#*x}" --runs 5 --seed 1
  done
}

measure_kinds() {
  for kind in ${KINDS:-letters dna bytes common-prefix few-distinct words paths}; do
    cli_bench "kind $kind:" "$cores" "$1/ombrelis-cli" bench --kind "$kind" --count 1000000 --runs 3 --seed 1 \
      --algorithm ombrelis,ombrelis-parallel,std-sort,std-stable-sort,multikey-quicksort,boost-string-sort,std-sort-parallel
  done
}

measure_examples() {
  cli_bench "README example:" "$core" "$1/ombrelis-cli" bench --algorithm ombrelis,std-sort --count 100000 \
    --runs 5 --seed 1
  LC_ALL=fr_FR.UTF-8 cli_bench "docs/cli.md example:" "$cores" "$1/ombrelis-cli" bench --count 100000 --runs 5 \
    --seed 42 --check \
    --algorithm ombrelis,std-sort,std-stable-sort,multikey-quicksort,boost-string-sort,std-sort-parallel,quicksort
}

# Runs one group for the old and the new build in turn, n times, the old first in odd pairs and the
# new first in even ones, so that a load that grows or falls through the run favours neither; every
# line is kept with its side and its pair.
alternate() {
  local group=$1 n=$2 order
  for pair in $(seq "$n"); do
    order=(old new)
    [ $((pair % 2)) -eq 1 ] || order=(new old)
    for side in "${order[@]}"; do
      "measure_$group" "${!side}" | awk -F'\t' -v s="$side" -v p="$pair" '{ print s "\t" p "\t" $1 "\t" $2 }' >>"$results"
    done
  done
}

# Old and new medians of every figure, in the order first met, their ratio and the pairs in which
# the new build took more.
summary() {
  python3 - "$results" <<'EOF'
import statistics, sys
values = {}
for line in open(sys.argv[1]):
    side, pair, label, value = line.rstrip("\n").split("\t")
    values.setdefault(label, {"old": {}, "new": {}})[side][pair] = float(value)
print(f"{'figure (milliseconds, or MB)':<62} {'old':>10} {'new':>10} {'new/old':>8}  new higher  old range / new range")
for label, v in values.items():
    o, n = statistics.median(v["old"].values()), statistics.median(v["new"].values())
    both = [p for p in v["old"] if p in v["new"]]
    higher = sum(v["new"][p] > v["old"][p] for p in both)
    ratio = n / o if o else float("nan")
    spread = lambda s: f"{min(s.values()):.4g}-{max(s.values()):.4g}"
    print(f"{label:<62} {o:>10.4g} {n:>10.4g} {ratio:>8.3f}  {higher:>4}/{len(both):<5} "
          f"{spread(v['old'])} / {spread(v['new'])}")
EOF
}

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores;" \
  "load $(cut -d' ' -f1-3 /proc/loadavg); old $old, new $new"
for group in "${groups[@]}"; do
  declare -F "measure_$group" >/dev/null || { echo "groupe inconnu : $group" >&2; exit 2; }
  [ "$group" != sort ] || make_inputs
  case $group in bench_*) alternate "$group" "$gb_pairs" ;; *) alternate "$group" "$pairs" ;; esac
done
summary
echo "Load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
