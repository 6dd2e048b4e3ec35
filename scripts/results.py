#!/usr/bin/env python3
"""Measures every algorithm on every data kind and rewrites the results section of docs/benchmarks.md.

Each data kind is measured by one `ombrelis-cli bench` run, whose whole output, JSON and Markdown
are kept in docs/results/ as the source of the figures; then one `ombrelis-cli sweep` draws
docs/sweep.svg, and bench's median for the bucket sort is measured in turn with the Google
Benchmark figure of the same sort. Run it from a release build (scripts/test.sh or `cmake --build --preset
release`) on a machine left as quiet as possible: it takes about ten minutes.
"""

import json
import math
import os
import pathlib
import re
import statistics
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BIN = ROOT / "build" / "release" / "bin"
CLI = BIN / "ombrelis-cli"
RESULTS = ROOT / "docs" / "results"
# The page whose results section this script writes; its pictures are named relative to it.
PAGE = ROOT / "docs" / "benchmarks.md"
BEGIN = "<!-- results: made by scripts/results.py -->"
END = "<!-- end of results -->"

KINDS = ["letters", "dna", "bytes", "common-prefix", "few-distinct", "words", "paths"]
OWN = ["ombrelis", "quicksort"]
PEERS = ["std-sort", "std-stable-sort", "multikey-quicksort", "boost-string-sort", "std-sort-parallel"]
# The sorts that run on every processor; the others run on one.
PARALLEL = ["ombrelis-parallel", "std-sort-parallel"]
COUNT = 1_000_000
RUNS = 5
SEED = 1
SWEEP = ["ombrelis", "std-sort", "multikey-quicksort", "boost-string-sort", "std-sort-parallel"]
# The window's QuickSort compares in the user's collation; these figures use French, as the window.
ENVIRONMENT = dict(os.environ, LC_ALL="fr_FR.UTF-8")


def available_algorithms():
    """The algorithms this build offers, from the list bench's errors give."""
    names = OWN + PEERS
    help_text = subprocess.run([CLI, "bench", "--help"], capture_output=True, text=True, check=True).stdout
    if re.search(r"\bombrelis-parallel\b", help_text):
        names.insert(1, "ombrelis-parallel")
    return names


def shown(command):
    return " ".join(str(part).replace(str(ROOT) + "/", "") for part in command)


def run(command, output):
    print("$", shown(command), file=sys.stderr, flush=True)
    with open(output, "w", encoding="utf-8") as out:
        subprocess.run(command, stdout=out, env=ENVIRONMENT, check=True)


def median_uncertainty(values):
    """A median's standard uncertainty: 1.2533 sigma / sqrt(n), sigma from the MAD (or the mean
    absolute deviation when the MAD is 0), as bench reports it."""
    centre = statistics.median(values)
    deviations = [abs(v - centre) for v in values]
    mad = statistics.median(deviations)
    sigma = 1.4826 * mad if mad > 0 else 1.253314 * statistics.mean(deviations)
    return 1.2533 * sigma / math.sqrt(len(values))


def ratio(numerator, denominator):
    top, bottom = statistics.median(numerator), statistics.median(denominator)
    value = top / bottom
    relative = math.hypot(median_uncertainty(numerator) / top, median_uncertainty(denominator) / bottom)
    return value, value * relative


def bench(kind, algorithms, reuse):
    json_file = RESULTS / f"{kind}.json"
    command = [CLI, "bench", "--kind", kind, "--count", COUNT, "--algorithm", ",".join(algorithms),
               "--runs", RUNS, "--warmup", 1, "--seed", SEED, "--json", json_file,
               "--markdown", RESULTS / f"{kind}.md"]
    if not (reuse and json_file.exists()):
        run([str(part) for part in command], RESULTS / f"{kind}.txt")
    with open(json_file, encoding="utf-8") as file:
        report = json.load(file)
    times = {a["name"]: [r["nanoseconds"] for r in a["runs"]] for a in report["algorithms"]}
    return report, times


def google_benchmark_median(output):
    command = [BIN / "bench_bucket_sort", "--benchmark_filter=^BM_BucketStringSort/1000000/250/250/",
               "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
               "--benchmark_format=json"]
    run([str(part) for part in command], output)
    with open(output, encoding="utf-8") as file:
        for entry in json.load(file)["benchmarks"]:
            if entry.get("aggregate_name") == "median":
                return entry["real_time"], command
    raise SystemExit("bench_bucket_sort gave no median")


def overhead():
    """bench's median for the bucket sort alone and Google Benchmark's for the same sort of the same
    kind of list, measured in turn twice, so that both meet the same load."""
    pairs = []
    for turn in (1, 2):
        json_file = RESULTS / f"overhead-bench-{turn}.json"
        command = [CLI, "bench", "--count", COUNT, "--algorithm", "ombrelis", "--runs", 7, "--seed", SEED,
                   "--json", json_file]
        run([str(part) for part in command], RESULTS / f"overhead-bench-{turn}.txt")
        with open(json_file, encoding="utf-8") as file:
            own = json.load(file)["algorithms"][0]["median_ns"] / 1e6
        gbench, gbench_command = google_benchmark_median(RESULTS / f"overhead-gbench-{turn}.json")
        pairs.append((own, gbench))
    return pairs, [str(part) for part in command], [str(part) for part in gbench_command]


def milliseconds(values):
    return f"{statistics.median(values) / 1e6:,.0f}"


def fastest(times, names):
    return min(names, key=lambda a: statistics.median(times[a]))


def ratio_text(times, name):
    value, uncertainty = ratio(times["ombrelis"], times[name])
    return f"{value:.2f} ± {uncertainty:.2f}"


def table(rows, algorithms):
    peers = [a for a in algorithms if a in PEERS]
    one_thread = [a for a in peers if a not in PARALLEL]
    lines = ["| data kind | " + " | ".join(f"`{a}`" for a in algorithms)
             + " | fastest one-thread peer | `ombrelis` ÷ it | fastest peer | `ombrelis` ÷ it |",
             "|---|" + "---:|" * (len(algorithms) + 4)]
    for kind, times in rows:
        best_one, best = fastest(times, one_thread), fastest(times, peers)
        lines.append(f"| `{kind}` | " + " | ".join(milliseconds(times[a]) for a in algorithms)
                     + f" | `{best_one}` | {ratio_text(times, best_one)} | `{best}` | {ratio_text(times, best)} |")
    return "\n".join(lines)


def section(rows, algorithms, machine, overheads, sweep_command):
    pairs, own_command, gbench_command = overheads
    overhead_lines = "; ".join(f"{own:.1f} ms against {gbench:.1f} ms ({100 * (own - gbench) / gbench:+.1f} %)"
                               for own, gbench in pairs)
    return f"""{BEGIN}
Medians of {RUNS} runs in milliseconds (after one warm-up run), {COUNT:,} strings of each kind, the
fixed-length kinds 250 characters long, depth 250, ascending, seed {SEED}. The ratio columns give
the bucket sort's median over the fastest peer's (above 1: the peer is faster), with its
propagated standard uncertainty; `ombrelis-parallel` and `std-sort-parallel` use every processor,
the others one. Machine: {machine["cpu"]}, {machine["cores"]} processors (a virtual machine shared
with other work, so the spread is wide); {machine["compiler"]}. Made by `scripts/results.py`; each
row's source is the output, JSON and Markdown of one `ombrelis-cli bench --kind KIND --count
{COUNT} --algorithm {",".join(algorithms)} --runs {RUNS} --warmup 1 --seed {SEED}` in
`docs/results/`.

{table(rows, algorithms)}

bench's own overhead: its median for `ombrelis` alone on `letters` against Google Benchmark's for
the same sort of the same kind of list, measured in turn twice (`{shown(own_command)}` and
`{shown(gbench_command)}`, median of 5 repetitions): {overhead_lines}.

Time per string as the list grows, and each sort's time over the bucket sort's
(`{shown(sweep_command)}`):

![Time per string against the number of strings](sweep.svg)
{END}"""


def main():
    # --reuse keeps the measurements already in docs/results/, to finish a run that stopped.
    reuse = "--reuse" in sys.argv[1:]
    RESULTS.mkdir(parents=True, exist_ok=True)
    algorithms = available_algorithms()
    rows = []
    machine = None
    for kind in KINDS:
        report, times = bench(kind, algorithms, reuse)
        machine = report["machine"] | {"compiler": report["compiler"]}
        rows.append((kind, times))
    sweep_command = [CLI, "sweep", "--kind", "letters", "--algorithm", ",".join(SWEEP), "--from", 1000,
                     "--to", COUNT, "--runs", 3, "--seed", SEED, "--reference", "ombrelis",
                     "--csv", RESULTS / "sweep.csv", "--plot", ROOT / "docs" / "sweep.svg"]
    if not (reuse and (RESULTS / "sweep.csv").exists()):
        run([str(part) for part in sweep_command], os.devnull)
    overheads = overhead()
    text = PAGE.read_text(encoding="utf-8")
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < 0:
        raise SystemExit(f"{PAGE.relative_to(ROOT)} has no results section between {BEGIN} and {END}")
    new = section(rows, algorithms, machine, overheads, [str(part) for part in sweep_command])
    PAGE.write_text(text[:start] + new + text[end + len(END):], encoding="utf-8")


if __name__ == "__main__":
    main()
