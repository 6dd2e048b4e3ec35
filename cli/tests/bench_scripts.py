#!/usr/bin/env python3
"""The scripts that time the sort command against GNU sort, run on lists a few thousand lines long:
each must end well and find both sorts' outputs identical on every row. Their figures are not
looked at; a short list is where a script's own plumbing breaks (a reader cut short under pipefail,
a random source too small for shuf), and where nobody would notice before the next measurement.

Usage: bench_scripts.py OMBRELIS_CLI SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile

# Script, its environment for a short run, and the rows it prints: one per sort compared.
SCRIPTS = [
    ("cli/bench/keyed-sort.sh", {"COUNT": "2000", "RUNS": "1"}, 17),
    ("cli/bench/locale-sort.sh", {"SCALE": "0.001", "RUNS": "1"}, 12),
]


def run(cli, source, script, settings, rows):
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, FOLDER=os.path.join(folder, "work"), **settings)
        done = subprocess.run(["bash", os.path.join(source, script), cli], env=env, capture_output=True,
                              text=True, check=False)
    failures = []
    if done.returncode != 0:
        failures.append(f"{script}: status {done.returncode}\n{done.stderr}")
    compared = [line for line in done.stdout.splitlines() if " GNU " in line]
    if len(compared) != rows:
        failures.append(f"{script}: {len(compared)} rows instead of {rows}\n{done.stdout}")
    failures += [f"{script}: {line}" for line in compared if not line.endswith("identique")]
    return failures


def main():
    cli, source = sys.argv[1], sys.argv[2]
    failures = []
    for script, settings, rows in SCRIPTS:
        failures += run(cli, source, script, settings, rows)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
