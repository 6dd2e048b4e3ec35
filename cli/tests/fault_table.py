#!/usr/bin/env python3
"""The sort command under faults, as a user meets them: the output device full, a file-size limit,
temporary directories that cannot be written or that fill up, too few file descriptors, memory
refused at each stage, a stop signal while sorting and while writing, standard output closed.

Every failing case must end with status 2 and one line of French on standard error (a stop signal
ends the process by that same signal, as the shell expects of an interrupted program), leave no
temporary file behind, and leave the previous content of an -o target as it was. The cases where
the tool can still do its work under the limit must give the right output.

Usage: fault_table.py OMBRELIS_CLI SANITIZED   (SANITIZED is ON in the sanitizer build, which
leaves out the cases of address-space and descriptor limits)
"""

import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PREVIOUS = b"previous content\n"
TIMEOUT = 120


class Case:
    def __init__(self, name, arguments, limits=(), stdout="file", stdin=None, message=None,
                 expected=None, stop=None, unsanitized_only=False, locale="fr_FR.UTF-8"):
        self.name = name
        self.arguments = arguments
        self.limits = limits            # (resource, value) pairs set in the child
        # "file", "full", "closed", "pipe", or "output": the output is the file that OUTPUT names in
        # the arguments
        self.stdout = stdout
        self.stdin = stdin
        self.message = message          # part of the one line on standard error, when it fails
        self.expected = expected        # the output, when it succeeds
        self.stop = stop                # (signal, "sort" or "write")
        # Address-space limits cannot be set under the sanitizer's shadow memory, and its checks of
        # a type at run time need descriptors of their own.
        self.unsanitized_only = unsanitized_only
        self.locale = locale            # LC_ALL of the run


def make_inputs(folder):
    rng = random.Random(12)
    lines = [f"{rng.randrange(10 ** 6)} une ligne de texte {rng.randrange(1000)}\n" for _ in range(20000)]
    with open(os.path.join(folder, "input"), "w") as f:
        f.writelines(lines)
    # Sorting this in French collation takes the QuickSort a second or more, long enough to be stopped
    # in the middle.
    with open(os.path.join(folder, "large"), "w") as f:
        f.writelines(f"{rng.randrange(10 ** 9)} {'x' * rng.randrange(40)}\n" for _ in range(400000))
    with open(os.path.join(folder, "empty-lines"), "wb") as f:
        f.write(b"\n" * 60_000_000)
    # Two lines that share their first four million characters: the bucket sort's recursion would
    # go four million levels deep.
    with open(os.path.join(folder, "shared-prefix"), "wb") as f:
        f.write(b"q" * 4_000_000 + b"y\n" + b"q" * 4_000_000 + b"x\n")
    # The cases run in French, whose collation orders the lines, as GNU sort's does.
    sorted_lines = subprocess.run(["sort"], input="".join(lines).encode(), capture_output=True, check=True,
                                  env=dict(os.environ, LC_ALL="fr_FR.UTF-8")).stdout
    with open(os.path.join(folder, "sorted"), "wb") as f:
        f.write(sorted_lines)
    return sorted_lines


def cases(folder, sorted_input):
    tmp = os.path.join(folder, "tmp")
    target = os.path.join(folder, "target")
    inp = os.path.join(folder, "input")
    large = os.path.join(folder, "large")
    kib = 1024
    return [
        Case("sortie pleine", ["sort", inp], stdout="full",
             message="erreur d'écriture sur la sortie standard : plus de place sur le périphérique"),
        Case("sortie pleine pendant la fusion", ["sort", "-S", "64K", "-T", tmp, inp], stdout="full",
             message="erreur d'écriture sur la sortie standard : plus de place sur le périphérique"),
        Case("limite de taille, -o", ["sort", "-o", target, inp],
             limits=[(resource.RLIMIT_FSIZE, 100 * kib)], message="fichier trop grand"),
        Case("limite de taille, sortie standard", ["sort", inp],
             limits=[(resource.RLIMIT_FSIZE, 100 * kib)], message="fichier trop grand"),
        # An output of many chunks, which threads write at their places in the file.
        Case("limite de taille, -o, sortie de plusieurs blocs", ["sort", "-n", "-o", target, large],
             limits=[(resource.RLIMIT_FSIZE, 4096 * kib)], message="fichier trop grand"),
        Case("limite de taille, sortie standard de plusieurs blocs", ["sort", "-n", large],
             limits=[(resource.RLIMIT_FSIZE, 4096 * kib)], message="fichier trop grand"),
        Case("dossier temporaire absent", ["sort", "-S", "8K", "-T", os.path.join(folder, "none"), "-o", target, inp],
             message="impossible de créer un fichier temporaire"),
        Case("dossier temporaire sur un système en lecture seule", ["sort", "-S", "8K", "-T", "/proc", "-o", target, inp],
             message="impossible de créer un fichier temporaire"),
        Case("dossier temporaire qui est un fichier", ["sort", "-S", "8K", "-T", inp, "-o", target, inp],
             message="un élément du chemin n'est pas un dossier"),
        # Each run fits under the limit, the merged ones do not.
        Case("dossier temporaire plein pendant la fusion",
             ["sort", "-S", "32K", "--batch-size", "2", "-T", tmp, "-o", target, inp],
             limits=[(resource.RLIMIT_FSIZE, 100 * kib)], message="erreur d'écriture sur le fichier temporaire"),
        # Runs of a budget this large are written by a thread of their own while the next is read.
        Case("dossier temporaire plein pendant l'écriture d'une série",
             ["sort", "-S", "4M", "-T", tmp, "-o", target, os.path.join(folder, "large")],
             limits=[(resource.RLIMIT_FSIZE, 100 * kib)], message="erreur d'écriture sur le fichier temporaire"),
        Case("aucun descripteur libre pour la cible", ["sort", "-o", target, inp],
             limits=[(resource.RLIMIT_NOFILE, 4)], message="trop de fichiers ouverts", unsanitized_only=True),
        Case("trop peu de descripteurs pour les fichiers temporaires", ["sort", "-S", "8K", "-T", tmp, "-o", target, inp],
             limits=[(resource.RLIMIT_NOFILE, 4)], message="trop de fichiers ouverts", unsanitized_only=True),
        Case("juste assez de descripteurs : fusion en plusieurs passes", ["sort", "-S", "64K", "-T", tmp, inp],
             limits=[(resource.RLIMIT_NOFILE, 7)], expected=sorted_input, unsanitized_only=True),
        # The budget asked for is lowered to what the address-space limit leaves, as GNU sort does.
        Case("budget au-delà de la limite d'adresses : lecture", ["sort", "-S", "2G", "-o", "OUTPUT",
                                                                  os.path.join(folder, "empty-lines")],
             limits=[(resource.RLIMIT_AS, 300 * 1024 * kib)], expected=b"\n" * 60_000_000, stdout="output",
             unsanitized_only=True),
        Case("mémoire refusée avant la récursion du tri",
             ["sort", "--algorithm", "ombrelis", "--depth", "2147483647", "-o", target,
              os.path.join(folder, "shared-prefix")],
             limits=[(resource.RLIMIT_AS, 1000 * 1024 * kib)], message="Mémoire insuffisante", unsanitized_only=True),
        Case("peu de mémoire : fusion", ["sort", "-S", "8K", "-T", tmp, inp],
             limits=[(resource.RLIMIT_AS, 100 * 1024 * kib)], expected=sorted_input, unsanitized_only=True),
        Case("peu de mémoire : deux lignes", ["sort"], stdin=b"b\na\n",
             limits=[(resource.RLIMIT_AS, 100 * 1024 * kib)], expected=b"a\nb\n", unsanitized_only=True),
        *address_space_cases(inp, tmp, sorted_input),
        # GNU sort's least descriptor limit for these: the -o target counts in the merge's fan-in.
        Case("-n 6 : fusion de 9 fichiers vers -o", ["sort", "-m", "-o", "OUTPUT"] + [os.path.join(folder, "sorted")] * 9,
             limits=[(resource.RLIMIT_NOFILE, 6)], expected=b"".join(line * 9 for line in sorted_input.splitlines(keepends=True)), stdout="output",
             unsanitized_only=True),
        Case("-n 6 : -S 64K vers -o", ["sort", "-S", "64K", "-T", tmp, "-o", "OUTPUT", inp],
             limits=[(resource.RLIMIT_NOFILE, 6)], expected=sorted_input, stdout="output", unsanitized_only=True),
        # The compressor runs for each run written and, with -d, for each run read, with no shell.
        Case("runs compressées par gzip", ["sort", "--compress-program=gzip", "-S", "64K", "-T", tmp, inp],
             expected=sorted_input),
        Case("programme de compression introuvable", ["sort", "--compress-program=no-such-program", "-S", "64K",
                                                      "-T", tmp, "-o", target, inp],
             message="impossible de lancer « no-such-program »"),
        Case("programme de compression qui échoue", ["sort", "--compress-program=false", "-S", "64K", "-T", tmp,
                                                     "-o", target, inp],
             message="le programme « false » a échoué en écrivant le fichier temporaire"),
        Case("--parallel=10000", ["sort", "--parallel=10000", "-S", "64K", "-T", tmp, inp], expected=sorted_input),
        Case("sortie standard fermée", ["sort", inp], stdout="closed",
             message="erreur d'écriture sur la sortie standard : descripteur de fichier invalide"),
        Case("SIGINT pendant le tri", ["sort", "--algorithm", "quicksort", "-T", tmp, "-o", target,
                                       os.path.join(folder, "large")], stop=(signal.SIGINT, "sort")),
        Case("SIGTERM pendant le tri", ["sort", "--algorithm", "quicksort", "-T", tmp, "-o", target,
                                        os.path.join(folder, "large")], stop=(signal.SIGTERM, "sort")),
        Case("SIGINT pendant l'écriture", ["sort", "-T", tmp, os.path.join(folder, "large")],
             stdout="pipe", stop=(signal.SIGINT, "write")),
        Case("SIGTERM pendant l'écriture", ["sort", "-T", tmp, os.path.join(folder, "large")],
             stdout="pipe", stop=(signal.SIGTERM, "write")),
    ]


def address_space_cases(inp, tmp, sorted_input):
    """Address-space limits with budgets below, at and far beyond what they leave: fewer threads, smaller
    stacks and a lower budget, not a refusal: from 16 MB in byte order and 20 MB in French, as GNU sort
    works there (the French order is the C library's; the ICU collation, whose data alone maps 30 MB,
    is never loaded for it)."""
    in_byte_order = subprocess.run(["sort", inp], capture_output=True, check=True,
                                   env=dict(os.environ, LC_ALL="C")).stdout
    budgets = ([], ["-S", "1G"], ["-S", "80%"], ["-S", "1M"], ["--parallel=10000"])
    return [Case(f"ulimit -v {mib} Mo, {locale}, {' '.join(budget) or 'budget par défaut'}",
                 ["sort", *budget, "-T", tmp, inp], limits=[(resource.RLIMIT_AS, mib << 20)], expected=expected,
                 unsanitized_only=True, locale=locale)
            for locale, expected, limits in (("C", in_byte_order, (16, 20, 30)), ("fr_FR.UTF-8", sorted_input, (20, 30, 60, 100)))
            for mib in limits for budget in budgets]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def has_open(pid, path):
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def wait_until(condition, process):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline and process.poll() is None:
        if condition():
            return True
        time.sleep(0.001)
    return False


def run(program, case, folder):
    """Runs one case; returns (status or -signal, stdout bytes, stderr text)."""
    out_path = os.path.join(folder, "stdout")
    err_path = os.path.join(folder, "stderr")

    def in_child():
        # As from a terminal: a shell that runs this test in the background hands its children SIGINT
        # ignored, which would keep them from being stopped as a user stops them.
        for stop_signal in (signal.SIGINT, signal.SIGTERM):
            signal.signal(stop_signal, signal.SIG_DFL)
        for limit, value in case.limits:
            resource.setrlimit(limit, (value, value))
        if case.stdout == "closed":
            os.close(1)

    stdout = {"file": open(out_path, "wb"), "full": open("/dev/full", "wb"), "output": subprocess.DEVNULL,
              "closed": subprocess.DEVNULL, "pipe": subprocess.PIPE}[case.stdout]
    arguments = [out_path if a == "OUTPUT" else a for a in case.arguments]
    with open(err_path, "wb") as err:
        process = subprocess.Popen([program] + arguments, stdin=subprocess.PIPE if case.stdin else subprocess.DEVNULL,
                                   stdout=stdout, stderr=err, preexec_fn=in_child, cwd=folder,
                                   env=dict(os.environ, LC_ALL=case.locale))
        if case.stdin:
            process.stdin.write(case.stdin)
            process.stdin.close()
        if case.stop:
            stop_signal, stage = case.stop
            if stage == "sort":
                # Once the input is read whole and closed, the sort runs for a second or more before
                # anything is written.
                path = case.arguments[-1]
                assert wait_until(lambda: has_open(process.pid, path), process), "the input was never opened"
                assert wait_until(lambda: not has_open(process.pid, path), process), "the input was never closed"
            else:
                # The first bytes are out; the pipe, unread, holds the rest back.
                assert process.stdout.read(1), "nothing was written"
                time.sleep(0.1)
            process.send_signal(stop_signal)
        process.wait(timeout=TIMEOUT)
        if case.stdout == "pipe":
            process.stdout.close()
    if hasattr(stdout, "close"):
        stdout.close()
    output = read_bytes(out_path) if case.stdout in ("file", "output") else b""
    return process.returncode, output, read_bytes(err_path).decode("utf-8", errors="replace")


def check(program, case, folder):
    faults = []
    target = os.path.join(folder, "target")
    with open(target, "wb") as f:
        f.write(PREVIOUS)
    status, output, message = run(program, case, folder)
    if case.stop:
        if status != -case.stop[0]:
            faults.append(f"ended with {status}, not by signal {case.stop[0]}")
    elif case.expected is not None:
        if status != 0:
            faults.append(f"status {status}: {message.strip()}")
        elif output != case.expected:
            faults.append("wrong output")
    else:
        if status != 2:
            faults.append(f"status {status} instead of 2")
        lines = message.splitlines()
        if len(lines) != 1 or not message.endswith("\n"):
            faults.append(f"{len(lines)} lines on standard error: {message!r}")
        elif not lines[0].startswith("ombrelis-cli sort : ") or case.message not in lines[0]:
            faults.append(f"the message does not say « {case.message} »: {lines[0]}")
    if "-o" in case.arguments and read_bytes(target) != PREVIOUS and not (case.expected and status == 0):
        faults.append("the -o target lost its previous content")
    left = sorted(set(os.listdir(folder)) - {"input", "sorted", "large", "empty-lines", "shared-prefix", "target",
                                             "tmp", "stdout", "stderr"})
    if left:
        faults.append(f"left beside the target: {left}")
    in_tmp = [os.path.join(root, name) for root, dirs, files in os.walk(os.path.join(folder, "tmp"))
              for name in files + dirs]
    if in_tmp:
        faults.append(f"left in the temporary directory: {in_tmp}")
    return faults


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, sanitized = sys.argv[1], sys.argv[2] in ("ON", "1", "TRUE", "YES")
    folder = tempfile.mkdtemp(prefix="ombrelis-faults-")
    try:
        os.mkdir(os.path.join(folder, "tmp"))
        sorted_input = make_inputs(folder)
        failures = 0
        for case in cases(folder, sorted_input):
            if case.unsanitized_only and sanitized:
                print(f"-- {case.name}: not under the sanitizer")
                continue
            started = time.monotonic()
            faults = check(program, case, folder)
            verdict = "ok" if not faults else "ÉCHEC : " + " ; ".join(faults)
            print(f"{'ok' if not faults else '!!'} {case.name} ({time.monotonic() - started:.1f} s) {verdict}")
            failures += bool(faults)
        return 1 if failures else 0
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
