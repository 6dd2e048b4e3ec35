#!/usr/bin/env python3
"""-S values at and beyond the limits of GNU's range and syntax, and --check's values by their
beginnings, beside GNU sort: the same status (a size GNU refuses is refused with status 2, one it
takes sorts the same lines), and a message about the first disorder exactly where GNU gives one.

Usage: size_values.py OMBRELIS_CLI
"""

import os
import subprocess
import sys

SIZES = ["0", "1", "1b", "1K", "+1", " 1", "+1M", "101%", "200%", "1T", "15E", "17179869183G",
         "16E", "17179869184G", "1Z", "1Y", "99999999999999999999", "-1", "", "1.5M", "1KB", "1X"]
CHECKS = ["q", "qu", "s", "sil", "d", "di", "diag", "diagnose-first", "quiet", "silent"]
LINES = b"b\nc\na\n"


def run(command, environment=None):
    return subprocess.run(command, input=LINES, capture_output=True, env=environment)


def main():
    cli = sys.argv[1]
    gnu_environment = dict(os.environ, LC_ALL="C")
    failures = []
    for size in SIZES:
        ours, gnu = run([cli, "sort", "-S", size]), run(["sort", "-s", "-S", size], gnu_environment)
        if ours.returncode != gnu.returncode or ours.stdout != gnu.stdout:
            failures.append(f"-S {size!r}: status {ours.returncode}, GNU {gnu.returncode}")
        if ours.returncode == 2 and len(ours.stderr.splitlines()) != 1:
            failures.append(f"-S {size!r}: {ours.stderr!r}")
    for value in CHECKS:
        ours, gnu = run([cli, "sort", f"--check={value}"]), run(["sort", f"--check={value}"], gnu_environment)
        if ours.returncode != gnu.returncode or bool(ours.stderr) != bool(gnu.stderr):
            failures.append(f"--check={value}: status {ours.returncode} {ours.stderr!r}, GNU {gnu.returncode} {gnu.stderr!r}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(SIZES)} sizes and {len(CHECKS)} check values beside GNU sort, {len(failures)} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
