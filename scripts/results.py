#!/usr/bin/env python3
"""Measures every algorithm on every data kind and rewrites the README's results section.

Each data kind is measured by one `ombrelis-cli bench` run, whose whole output, JSON and Markdown
are kept in docs/results/ as the source of the figures; then one `ombrelis-cli sweep` draws
docs/sweep.svg, and the bucket sort's Google Benchmark figure is measured for comparison with
bench's own median. Run it from a release build (scripts/test.sh or `cmake --build --preset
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
README = ROOT / "README.md"
BEGIN = "<!-- results: made by scripts/results.py -->"
END = "<!-- end of results -->"

KINDS = ["letters", "dna", "bytes", "common-prefix", "few-distinct", "words", "paths"]
OWN = ["ombrelis", "quicksort"]
PEERS = ["std-sort", "std-stable-sort", "multikey-quicksort", "boost-string-sort", "std-sort-parallel"]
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


def bench(kind, algorithms):
    json_file = RESULTS / f"{kind}.json"
    command = [CLI, "bench", "--kind", kind, "--count", COUNT, "--algorithm", ",".join(algorithms),
               "--runs", RUNS, "--warmup", 1, "--seed", SEED, "--json", json_file,
               "--markdown", RESULTS / f"{kind}.md"]
    run([str(part) for part in command], RESULTS / f"{kind}.txt")
    with open(json_file, encoding="utf-8") as file:
        report = json.load(file)
    times = {a["name"]: [r["nanoseconds"] for r in a["runs"]] for a in report["algorithms"]}
    return report, times


def google_benchmark_median():
    output = RESULTS / "bench_bucket_sort.json"
    command = [BIN / "bench_bucket_sort", "--benchmark_filter=BM_BucketStringSort/250/",
               "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
               "--benchmark_format=json"]
    run([str(part) for part in command], output)
    with open(output, encoding="utf-8") as file:
        for entry in json.load(file)["benchmarks"]:
            if entry.get("aggregate_name") == "median":
                return entry["real_time"], command
    raise SystemExit("bench_bucket_sort gave no median")


def milliseconds(values):
    return f"{statistics.median(values) / 1e6:,.0f}"


def table(rows, algorithms):
    peers = [a for a in algorithms if a in PEERS or a == "ombrelis-parallel"]
    lines = ["| data kind | " + " | ".join(f"`{a}`" for a in algorithms)
             + " | fastest peer | `ombrelis` ÷ fastest peer |",
             "|---|" + "---:|" * (len(algorithms) + 2)]
    for kind, times in rows:
        fastest = min(peers, key=lambda a: statistics.median(times[a]))
        value, uncertainty = ratio(times["ombrelis"], times[fastest])
        lines.append(f"| `{kind}` | " + " | ".join(milliseconds(times[a]) for a in algorithms)
                     + f" | `{fastest}` | {value:.2f} ± {uncertainty:.2f} |")
    return "\n".join(lines)


def section(rows, algorithms, machine, gbench, sweep_command):
    letters = dict(rows)["letters"]
    own = statistics.median(letters["ombrelis"]) / 1e6
    gbench_ms, gbench_command = gbench
    return f"""{BEGIN}
Medians of {RUNS} runs in milliseconds (after one warm-up run), {COUNT:,} strings of each kind, the
fixed-length kinds 250 characters long, depth 250, ascending, seed {SEED}; the last column is the
bucket sort's median over the fastest peer's (above 1: the peer is faster), with its propagated
standard uncertainty. Machine: {machine["cpu"]}, {machine["cores"]} processors (a shared virtual
machine); {machine["compiler"]}. Made by `scripts/results.py`; each row's source is the output,
JSON and Markdown of one `ombrelis-cli bench --kind KIND --count {COUNT} --algorithm
{",".join(algorithms)} --runs {RUNS} --warmup 1 --seed {SEED}` in `docs/results/`.

{table(rows, algorithms)}

bench's own overhead: its median for `ombrelis` on `letters` is {own:.1f} ms; Google Benchmark
gives {gbench_ms:.1f} ms for the same sort of the same kind of list (`{shown(gbench_command)}`,
median of 5 repetitions), a difference of {100 * (own - gbench_ms) / gbench_ms:+.1f} %.

Time per string as the list grows, and the ratio to the bucket sort (`{shown(sweep_command)}`):

![Time per string against the number of strings](docs/sweep.svg)
{END}"""


def main():
    RESULTS.mkdir(parents=True, exist_ok=True)
    algorithms = available_algorithms()
    rows = []
    machine = None
    for kind in KINDS:
        report, times = bench(kind, algorithms)
        machine = report["machine"] | {"compiler": report["compiler"]}
        rows.append((kind, times))
    sweep_command = [CLI, "sweep", "--kind", "letters", "--algorithm", ",".join(SWEEP), "--from", 1000,
                     "--to", COUNT, "--runs", 3, "--seed", SEED, "--reference", "ombrelis",
                     "--csv", RESULTS / "sweep.csv", "--plot", ROOT / "docs" / "sweep.svg"]
    run([str(part) for part in sweep_command], os.devnull)
    gbench = google_benchmark_median()
    text = README.read_text(encoding="utf-8")
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < 0:
        raise SystemExit(f"README.md has no results section between {BEGIN} and {END}")
    new = section(rows, algorithms, machine, gbench, [str(part) for part in sweep_command])
    README.write_text(text[:start] + new + text[end + len(END):], encoding="utf-8")


if __name__ == "__main__":
    main()
