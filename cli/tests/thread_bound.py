#!/usr/bin/env python3
"""--parallel=N bounds every thread of the sort command: read from /proc/PID/status while the command
runs, the process never holds more than N + 1 threads, its main thread and N more, whether the files
are read whole by several readers, sorted in runs beyond the budget, merged, or written to a file or
to a pipe. Each output is checked against GNU sort's.

Usage: thread_bound.py OMBRELIS_CLI [--count LINES] [--length CHARACTERS] [--parallel N ...]
The defaults (160,000 lines of 250 characters, 40 MB) are large enough for two readers, several
copiers of the output and the parallel sort.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def most_threads(command, stdout):
    """Runs command, sampling its thread count until it ends; returns (status, the most seen)."""
    process = subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE)
    status_path = f"/proc/{process.pid}/status"
    most = 0
    while process.poll() is None:
        try:
            with open(status_path, "rb") as status:
                for line in status:
                    if line.startswith(b"Threads:"):
                        most = max(most, int(line.split()[1]))
                        break
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass  # ended between the poll and the reading
    errors = process.stderr.read()
    process.stderr.close()
    if errors:
        sys.stderr.write(errors.decode(errors="replace"))
    return process.returncode, most


def cases(work, parallel):
    """(name, arguments, the file whose sort is expected, whether the output goes to a pipe)."""
    source = os.path.join(work, "input.txt")
    halves = [os.path.join(work, "sorted-1.txt"), os.path.join(work, "sorted-2.txt")]
    bound = f"--parallel={parallel}"
    return [
        ("read whole, to a file", ["sort", bound, "-o", "OUT", source], False),
        ("read whole, to a pipe", ["sort", bound, source], True),
        ("runs beyond the budget", ["sort", bound, "-S", "4M", "-T", work, "-o", "OUT", source], False),
        ("merge of sorted files", ["sort", bound, "-m", "-o", "OUT"] + halves, False),
    ]


def prepare(cli, work, count, length):
    """The input, GNU's sort of it, and its two halves sorted, for the merge."""
    source = os.path.join(work, "input.txt")
    with open(source, "wb") as out:
        subprocess.run([cli, "generate", "--count", str(count), "--length", str(length), "--seed", "7"],
                       stdout=out, check=True)
    environment = dict(os.environ, LC_ALL="C")
    expected = os.path.join(work, "expected.txt")
    subprocess.run(["sort", "-s", "-o", expected, source], env=environment, check=True)
    with open(source, "rb") as f:
        lines = f.readlines()
    half = len(lines) // 2
    for k, part in enumerate([lines[:half], lines[half:]], start=1):
        with open(os.path.join(work, f"sorted-{k}.txt"), "wb") as out:
            out.writelines(sorted(part))
    with open(expected, "rb") as f:
        return f.read()


def run_case(cli, work, expected, parallel, name, arguments, to_pipe):
    """One case: the failures it shows, and the most threads seen."""
    output = os.path.join(work, "output.txt")
    arguments = [output if a == "OUT" else a for a in arguments]
    with open(output, "wb") as out:
        status, most = most_threads([cli] + arguments, out if to_pipe else subprocess.DEVNULL)
    with open(output, "rb") as f:
        written = f.read()
    failures = []
    if status != 0:
        failures.append(f"{name}, --parallel={parallel}: status {status}")
    if written != expected:
        failures.append(f"{name}, --parallel={parallel}: the output differs from GNU sort's")
    if most > parallel + 1:
        failures.append(f"{name}, --parallel={parallel}: {most} threads at once, at most {parallel + 1} allowed")
    print(f"{name}, --parallel={parallel}: {most} threads at most")
    return failures, most


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--count", type=int, default=160_000)
    parser.add_argument("--length", type=int, default=250)
    parser.add_argument("--parallel", type=int, nargs="+", default=[1, 2, 3])
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="ombrelis-threads-")
    try:
        expected = prepare(options.cli, work, options.count, options.length)
        failures = []
        most_seen = 0
        for parallel in options.parallel:
            for name, arguments, to_pipe in cases(work, parallel):
                found, most = run_case(options.cli, work, expected, parallel, name, arguments, to_pipe)
                failures += found
                most_seen = max(most_seen, most)
        # The sampling must see the threads it bounds, or the bound above proves nothing.
        if max(options.parallel) > 1 and most_seen < 2:
            failures.append("never more than one thread seen: the sampling missed the sort's threads")
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
