#!/usr/bin/env python3
"""The sort command's QuickSort against GNU sort on lines whose first characters tie often: with -s,
ties keep their input order; with -u, the first line of each run of equal keys stays, as GNU's
`sort -s -k1.1,1.N` and `sort -u -k1.1,1.N` have them, in both directions, in memory and through
temporary files merged a few at a time, in the C locale and in French. Without -s or -u the
QuickSort need not keep ties in order: there its keys must come in GNU's order, its lines be the
input's.

The lines hold no blanks, so that their first field is the whole line and GNU's key of its first N
characters is the QuickSort's --depth N; those characters are lowercase letters and digits, on which
the locale's collation of the QuickSort and the C library's agree.

Usage: quicksort_ties.py OMBRELIS_CLI
"""

import os
import random
import subprocess
import sys
import tempfile

LOCALES = ["C", "fr_FR.UTF-8"]
DEPTHS = [1, 2]
ORDERS = [["-s"], ["-u"], ["-s", "-u"], ["-s", "-r"], ["-u", "-r"], ["-r", "-u", "-s"]]
# A budget of a few hundred lines per run and merges of two runs at a time: many runs, several passes.
EXTERNAL = ["-S", "4K", "--batch-size", "2"]


def make_lines():
    rng = random.Random(17)
    lines = [b"", b"a", b"b", b"1"]
    for i in range(3000):
        key = "".join(rng.choice("ab1") for _ in range(rng.randrange(0, 3)))
        tail = "".join(rng.choice("abz09-_.,;") for _ in range(rng.randrange(0, 4)))
        # Punctuation sorts differently in the two collations: it stays past the first characters.
        lines.append(f"{key}{i}{tail}".encode())
    rng.shuffle(lines)
    return b"".join(line + b"\n" for line in lines)


def run(command, data, locale):
    environment = dict(os.environ, LC_ALL=locale)
    done = subprocess.run(command, input=data, capture_output=True, env=environment, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"{command} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def keys(output, depth):
    return [line[:depth] for line in output.split(b"\n")]


def main():
    cli = sys.argv[1]
    data = make_lines()
    failures = []
    cases = 0
    with tempfile.TemporaryDirectory() as folder:
        for locale in LOCALES:
            for depth in DEPTHS:
                gnu_key = ["-k", f"1.1,1.{depth}"]
                ours_base = [cli, "sort", "--algorithm", "quicksort", "--depth", str(depth)]
                for path in ([], EXTERNAL + ["-T", folder]):
                    for order in ORDERS:
                        cases += 1
                        expected = run(["sort"] + order + gnu_key, data, locale)
                        got = run(ours_base + order + path, data, locale)
                        if got != expected:
                            failures.append(f"{locale} depth {depth} {' '.join(order + path)}")
                    # Unstable: the keys in GNU's order, the same lines.
                    for reverse in ([], ["-r"]):
                        cases += 1
                        expected = run(["sort", "-s"] + reverse + gnu_key, data, locale)
                        got = run(ours_base + reverse + path, data, locale)
                        if keys(got, depth) != keys(expected, depth) or sorted(got.split()) != sorted(
                                expected.split()):
                            failures.append(f"{locale} depth {depth} {' '.join(reverse + path)} (keys)")
        if os.listdir(folder):
            failures.append(f"temporary files left behind: {os.listdir(folder)}")
    for failure in failures:
        print("differs from GNU sort:", failure)
    print(f"{cases - len(failures)} of {cases} cases agree with GNU sort")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
