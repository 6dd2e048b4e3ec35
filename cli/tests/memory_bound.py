#!/usr/bin/env python3
"""-S bounds the sort command's memory whatever its lines: the peak resident memory the kernel
reports for the process (ru_maxrss) stays within the budget plus an allowance of a tenth of it or
8 MiB, whichever is larger, on long lines, tiny lines and files whose line lengths change from one
part to the next (the case where the memory freed by one run does not fit the next one's lines).
Budgets far below one line, and 0, sort in time in proportion to the input. Each output is checked
against GNU sort's.

Usage: memory_bound.py OMBRELIS_CLI SANITIZED   (SANITIZED is ON in the sanitizer build, whose
shadow memory the bound cannot hold; it then only checks the outputs)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
# A budget below one line, 0 (the least budget applies), and budgets that the runs, the merge and the
# whole-file reading each fill.
BUDGETS = ["0", "1K", "3M", "12M", "24M"]
# Far more than the least budget's runs take for these inputs (GNU sort takes seconds on some).
MOST_SECONDS = 20


def allowed_bytes(budget):
    number, unit = (budget[:-1], budget[-1]) if budget[-1].isalpha() else (budget, "K")
    size = int(number) * {"K": 1 << 10, "M": MIB}[unit]
    return size + max(size // 10, 8 * MIB)


def generate(cli, out, kind, count, length, seed):
    arguments = [cli, "generate", "--kind", kind, "--count", str(count), "--seed", str(seed)]
    if length is not None:
        arguments += ["--length", str(length)]
    subprocess.run(arguments, stdout=out, check=True)


def make_inputs(cli, work):
    """Each input's path, by name: long lines, tiny lines, and parts of very different lengths."""
    parts = {
        "long": [("letters", 120_000, 250)],
        "tiny": [("letters", 2_500_000, 3)],
        "mixed": [("words", 400_000, None), ("letters", 20_000, 900), ("paths", 100_000, None),
                  ("few-distinct", 150_000, 40), ("letters", 5_000, 3000), ("words", 300_000, None)],
    }
    paths = {}
    for name, pieces in parts.items():
        paths[name] = os.path.join(work, name)
        with open(paths[name], "wb") as out:
            for seed, (kind, count, length) in enumerate(pieces, start=1):
                generate(cli, out, kind, count, length, seed)
    return paths


def peak_run(command, work):
    """Runs command; returns (status, peak resident bytes, seconds, standard error). The peak is read
    by time(1): the kernel's figure for a child of this process would count this process's own memory,
    which the child holds until its exec."""
    report = os.path.join(work, "peak")
    started = time.monotonic()
    process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.monotonic() - started
    with open(report) as f:
        peak = int(f.read().split()[-1]) * 1024
    return process.returncode, peak, seconds, process.stderr.decode(errors="replace")


def check(cli, work, name, path, expected, budget, sanitized):
    output = os.path.join(work, "output")
    command = [cli, "sort", "-S", budget, "-T", work, "-o", output, path]
    status, peak, seconds, errors = peak_run(command, work)
    failures = []
    label = f"{name}, -S {budget}"
    if status != 0:
        failures.append(f"{label}: status {status}: {errors.strip()}")
    elif not filecmp(output, expected):
        failures.append(f"{label}: the output differs from GNU sort's")
    if not sanitized and peak > allowed_bytes(budget):
        failures.append(f"{label}: peak {peak / MIB:.1f} MiB, at most {allowed_bytes(budget) / MIB:.1f} allowed")
    if seconds > MOST_SECONDS:
        failures.append(f"{label}: {seconds:.1f} s")
    print(f"{label}: peak {peak / MIB:.1f} MiB (allowed {allowed_bytes(budget) / MIB:.1f}), {seconds:.2f} s")
    return failures


def filecmp(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    cli, sanitized = sys.argv[1], sys.argv[2] in ("ON", "1", "TRUE", "YES")
    work = tempfile.mkdtemp(prefix="ombrelis-memory-")
    failures = []
    try:
        environment = dict(os.environ, LC_ALL="C")
        for name, path in make_inputs(cli, work).items():
            expected = path + ".sorted"
            subprocess.run(["sort", "-s", "-o", expected, path], env=environment, check=True)
            for budget in BUDGETS:
                failures += check(cli, work, name, path, expected, budget, sanitized)
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
