#!/usr/bin/env bash
# The parallel engine on long equal lines and long shared prefixes. First the sort command on two
# files made by `ombrelis-cli generate` (2,000,000 identical lines of 1,000 letters; 2,000,000 lines
# sharing a 900-letter prefix, then 20 random a and b), output to a file with -o, every core, against
# `cat FILE > OUT` and GNU sort with as many threads, in the same run, alternated; outputs checked
# identical with cmp. Then the kernel in memory (`bench`) on every data kind at 1,000,000 strings and
# on 500,000 identical lines of 1,000 letters at depth 2000: ombrelis-parallel against
# std-sort-parallel and boost-string-sort, and against another build of the tool (BASELINE), the
# two builds' runs alternated so that the machine's noise falls on both.
#
#   scripts/measure-prefixes.sh [DIRECTORY]     (default: build/measure-prefixes; it needs 8 GB free)
#   RUNS=5 ROUNDS=3 BASELINE=/path/to/older/ombrelis-cli scripts/measure-prefixes.sh /big/disk
#   KEEP=1 keeps the generated files; PARTS=files or PARTS=memory measures one part alone.
set -euo pipefail

cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
cli=$bin/ombrelis-cli
baseline=${BASELINE:-}
dir=${1:-build/measure-prefixes}
runs=${RUNS:-5}
rounds=${ROUNDS:-3}
parts=${PARTS:-files memory}
cores=$(nproc)
mkdir -p "$dir"
[ -x "$cli" ] || { echo "build the release first: cmake --preset release && cmake --build --preset release" >&2; exit 1; }

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $cores cores," \
  "$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo); load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Disk of $dir: $(df -h --output=source,fstype "$dir" | tail -1 | tr -s ' ')"
# Most of a run on these files is the kernel handing out fresh memory, the strings' and the output's.
# On a virtual machine that reports its free memory to the host, free blocks of that order and above
# go back to the host a few seconds after they are freed and cost far more to hand out again (on the
# 15-core machine of the figures: 2 GB of huge pages faulted in 2.6 s by one thread when freed long
# before, 0.05 s when freed just before). The spread of the runs follows how much memory the commands
# before freed just before, which the alternation shares out among the commands.
reporting=/sys/module/page_reporting/parameters/page_reporting_order
echo "Transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown);" \
  "free page reporting: $([ -r "$reporting" ] && echo "from order $(cat "$reporting")" || echo none)"
echo "GNU sort: $(sort --version | head -1); $runs runs of each command, alternated"

# Seconds that a command, run by bash, takes.
seconds() {
  local start end
  start=$(date +%s.%N)
  bash -c "$1"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

# min median max of numbers, one a line.
spread() {
  sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", v[1], m, v[NR] }'
}

# Runs each labelled command RUNS times, one after the other in turn; OUT stands for the command's
# own output file. The last round's outputs stay for cmp; the others go as soon as they are timed, so
# that gigabytes of outputs waiting to be written back do not hold up the commands that follow.
# Prints "label min median max" for each.
alternate() {
  local -a labels=() commands=()
  while (($#)); do labels+=("$1"); commands+=("$2"); shift 2; done
  local -A times=()
  for round in $(seq "$runs"); do
    for k in "${!labels[@]}"; do
      local out=$dir/out-${labels[k]}
      rm -f "$out"
      times[$k]+="$(seconds "${commands[k]//OUT/$out}") "
      ((round == runs)) || rm -f "$out"
    done
  done
  for k in "${!labels[@]}"; do echo "${labels[k]} $(tr ' ' '\n' <<<"${times[$k]}" | grep . | spread)"; done
}

file_case() {  # name, generate's arguments
  local name=$1 input=$dir/$1.txt
  shift
  [ -s "$input" ] || "$cli" generate "$@" --seed 1 >"$input"
  local bytes
  bytes=$(stat -c %s "$input")
  echo
  echo "$name: $(wc -l <"$input") lines, $((bytes / 1000000)) MB ($cli generate $* --seed 1)"
  cat "$input" >/dev/null  # in the page cache for all
  local -a commands=(cat "cat $input > OUT" ombrelis "$cli sort $input -o OUT"
    gnu "LC_ALL=C sort -s --parallel=$cores $input -o OUT")
  [ -n "$baseline" ] && commands+=(baseline "$baseline sort $input -o OUT")
  alternate "${commands[@]}" | awk '
    { label[NR] = $1; lo[NR] = $2; med[NR] = $3; hi[NR] = $4 }
    END {
      for (i = 1; i <= NR; i++)
        printf "  %-9s min %6.2f s  median %6.2f s  max %6.2f s  slowest/fastest %.2f  median / cat %.2f\n",
          label[i], lo[i], med[i], hi[i], hi[i] / lo[i], med[i] / med[1]
    }'
  for other in gnu ${baseline:+baseline}; do
    if cmp -s "$dir/out-ombrelis" "$dir/out-$other"; then echo "  ombrelis and $other outputs identical (cmp)"
    else echo "  ombrelis and $other outputs DIFFER"; fi
  done
  rm -f "$dir"/out-*
  [ -n "${KEEP:-}" ] || rm -f "$input"
}

if [[ " $parts " == *" files "* ]]; then
  file_case identical-lines --kind identical --count 2000000 --length 1000
  file_case shared-900-prefix --kind long-prefix --count 2000000 --length 920
fi
[[ " $parts " == *" memory "* ]] || exit 0

# Every run of each algorithm of a bench, in milliseconds, one "name milliseconds" a line.
bench_runs() {  # tool, bench's arguments
  local tool=$1 json=$dir/bench.json
  shift
  "$tool" bench "$@" --runs "$runs" --seed 1 --json "$json" >/dev/null
  python3 -c 'import json, sys
for a in json.load(open(sys.argv[1]))["algorithms"]:
    for r in a["runs"]: print(a["name"], r["nanoseconds"] / 1e6)' "$json"
  rm -f "$json"
}

# A kind or a file: ROUNDS rounds of the baseline's engine, when it knows the kind, then this build's
# engine and its peers.
kernel_case() {  # label, bench's arguments
  local label=$1 runs_file=$dir/runs.txt older=""
  shift
  [ -n "$baseline" ] && "$baseline" bench "$@" --count 2 --runs 1 --warmup 0 >/dev/null 2>&1 && older=$baseline
  : >"$runs_file"
  # The engines alone, one build after the other, then this build's beside its peers: the peers'
  # threads may still be spinning when the next sort starts, which the first comparison leaves out.
  for _ in $(seq "$rounds"); do
    if [ -n "$older" ]; then
      bench_runs "$older" "$@" --algorithm ombrelis-parallel | sed 's/^/baseline:/' >>"$runs_file"
      bench_runs "$cli" "$@" --algorithm ombrelis-parallel | sed 's/^/alone:/' >>"$runs_file"
    fi
    bench_runs "$cli" "$@" --algorithm ombrelis-parallel,std-sort-parallel,boost-string-sort >>"$runs_file"
  done
  python3 - "$label" "$runs_file" <<'EOF'
import statistics, sys
times = {}
for line in open(sys.argv[2]):
    name, ms = line.split()
    times.setdefault(name, []).append(float(ms))
ours = statistics.median(times["ombrelis-parallel"])
row = [f"{sys.argv[1]:<24} {ours:8.1f} (min {min(times['ombrelis-parallel']):7.1f})"]
for name in ["std-sort-parallel", "boost-string-sort"]:
    row.append(f"{name} {statistics.median(times[name]):8.1f} x{statistics.median(times[name]) / ours:6.2f}")
if "baseline:ombrelis-parallel" in times:
    alone, older = statistics.median(times["alone:ombrelis-parallel"]), statistics.median(times["baseline:ombrelis-parallel"])
    row.append(f"alone {alone:7.1f} (min {min(times['alone:ombrelis-parallel']):7.1f})"
               f" baseline {older:7.1f} (min {min(times['baseline:ombrelis-parallel']):7.1f}) x{older / alone:5.2f}")
print("  " + "   ".join(row))
EOF
  rm -f "$runs_file"
}

echo
echo "Sort kernel in memory, every core: medians (and fastest) in ms of $rounds rounds of $runs runs."
echo "ombrelis-parallel beside its peers, each peer's median and x its ratio over ours; then, when a"
echo "baseline is given, ombrelis-parallel alone against the baseline's alone, x the baseline's over ours."
echo "1,000,000 strings, length 250, depth 250, ascending, seed 1, unless said."
for kind in $("$cli" bench --help | awk '/^Types de données/ { on = 1; next } on && /^$/ { exit } on { print $1 }'); do
  kernel_case "$kind" --kind "$kind" --count 1000000
  # A kind the baseline cannot make: both builds sort it from a file.
  if [ -n "$baseline" ] && ! "$baseline" bench --kind "$kind" --count 2 --runs 1 --warmup 0 >/dev/null 2>&1; then
    "$cli" generate --kind "$kind" --count 1000000 --seed 1 >"$dir/kind.txt"
    kernel_case "$kind (from a file)" --input "$dir/kind.txt"
    rm -f "$dir/kind.txt"
  fi
done
identical=$dir/identical-500000.txt
"$cli" generate --kind identical --count 500000 --length 1000 --seed 1 >"$identical"
kernel_case "500000 identical x 1000" --input "$identical" --depth 2000
rm -f "$identical"
