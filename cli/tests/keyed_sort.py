#!/usr/bin/env python3
"""The sort command's keys, orderings and locale order against GNU sort, byte for byte: the option
table of the keys library's own differential test (every key syntax, every ordering alone and
combined, -b placement, -t with empty fields, fields past the end, keys that end before they start,
-s/-u/-r with keys, NUL and bytes >= 0x80, -z) run on its generated inputs under the C locale and
both French ones, in memory, through temporary files (-S 4K, merges of two) and with -m on parts
that GNU sorted; -c and -C on keyed orders; the refused keys' statuses and one-line messages; -R
with a random source; and the locale's order by default on French words in every locale installed.

Usage: keyed_sort.py OMBRELIS_CLI KEYS_TESTS_FOLDER"""

import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, sys.argv[2])
import differential_table as table  # noqa: E402

LOCALES = ["C", "fr_FR.UTF-8", "fr_FR.ISO-8859-1"]
# Every locale of the machine but the byte-order ones: the default order must be GNU's in each.
INSTALLED_LOCALES = [name for name in subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
                     if name not in ("C", "POSIX")]
# Where the whole line's collation is sorted by its collation prefixes, on lists long enough for them.
PREFIXED_LOCALES = ["fr_FR.UTF-8", "fr_FR.ISO-8859-1", "en_US.UTF-8"]
FRENCH = b"e\n\xc3\xa9cole\n\xc3\x89cole\nf\n\xc5\x93uf\noeuf\nz\xc3\xa8bre\n\xc3\xa9\n"
LOCALE_WORDS = ["e", "é", "école", "École", "ecole", "Ecole", "ÉCOLE", "œuf", "oeuf", "Œuf", "zèbre", "l'été",
                "l’été", "lété", "c-a", "ca", "c a", "côte", "cote", "côté", "coté", "Côte", "a1", "a10", "a2", "",
                "cœur", "coeur", "COEUR", "ﬁn", "fin", "straße", "strasse", "été-là", "étés", "a", "A", "b", "B"]
ILL_FORMED = [b"\xc3", b"\xe9t\xe9", b"\xff\xfe", b"a\xc3(", b"\xed\xa0\x80", b"e\xcc\x81", b"\xc3\xa9\x80"]


def run(command, data, locale, files=()):
    environment = {"LC_ALL": locale, "PATH": "/usr/bin:/bin", "TMPDIR": os.environ["KEYED_SORT_TMP"]}
    done = subprocess.run(command + list(files), input=data, capture_output=True, env=environment, timeout=60)
    return done.returncode, done.stdout, done.stderr


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a.split(b"\n"), b.split(b"\n"))) if x != y), None)


class Comparison:
    def __init__(self, cli):
        self.cli = cli
        self.cases = 0
        self.failures = []

    def same(self, what, options, data, locale, ours_extra=(), files=()):
        self.cases += 1
        gnu = run(["sort"] + options, data, locale, files)
        ours = run([self.cli, "sort"] + options + list(ours_extra), data, locale, files)
        if gnu[:2] != ours[:2]:
            self.failures.append(f"{what} {locale} {options}: GNU status {gnu[0]}, ours {ours[0]}; "
                                 f"first different line {first_difference(gnu[1], ours[1])}; "
                                 f"{ours[2].decode(errors='replace').strip()}")
        return gnu

    def merged(self, options, data, locale, folder):
        """-m on three parts of the input, each sorted by GNU under the same options."""
        lines = data.split(b"\n")[:-1]
        parts = []
        for k in range(3):
            path = os.path.join(folder, f"part{k}")
            status, sorted_part, _ = run(["sort"] + options, b"".join(l + b"\n" for l in lines[k::3]), locale)
            with open(path, "wb") as part:
                part.write(sorted_part)
            parts.append(path)
        self.same("merge", options + ["-m"], b"", locale, files=parts)

    def checked(self, options, data, locale):
        """-c on a sorted and an unsorted input: the same status, the same first line in disorder."""
        _, ordered, _ = run(["sort"] + options, data, locale)
        for flag in ("-c", "-C"):
            for text in (ordered, data):
                self.cases += 1
                gnu = run(["sort", flag] + options, text, locale)
                ours = run([self.cli, "sort", flag] + options, text, locale)
                gnu_line = re.match(rb"sort\S*\s?: -:(\d+)", gnu[2])
                our_line = re.match(rb"ombrelis-cli sort : -:(\d+) : ", ours[2])
                if gnu[0] != ours[0] or (gnu_line and gnu_line.group(1)) != (our_line and our_line.group(1)):
                    self.failures.append(f"check {flag} {locale} {options}: GNU {gnu[0]} {gnu[2][:60]!r}, "
                                         f"ours {ours[0]} {ours[2][:60]!r}")


def testable(options):
    # GNU's random order is its own: -R is checked apart.
    return not any("R" in option and not option.startswith("--") for option in options)


def keyed_table(check, rng, folder):
    options_list = [[table.to_bytes(o).decode("utf-8", "surrogateescape") for o in options]
                    for options in table.ACCEPTED if testable(options)]
    for locale in LOCALES:
        for number, options in enumerate(options_list):
            check.same("memory", options, table.random_input(rng), locale)
            if number % 2 == 0:
                big = table.random_input(rng, 700)
                check.same("external", options, big, locale, ["-S", "4K", "--batch-size", "2"])
            if number % 3 == 0:
                check.merged(options, table.random_input(rng), locale, folder)
            if number % 4 == 0 and "-z" not in options:
                check.checked(options, table.random_input(rng), locale)


def refused_keys(check, rng):
    for options in table.REFUSED:
        options = [table.to_bytes(o).decode("utf-8", "surrogateescape") for o in options]
        gnu = check.same("refused", options, table.random_input(rng), "C")
        _, _, stderr = run([check.cli, "sort"] + options, b"a\n", "C")
        lines = stderr.decode(errors="replace").splitlines()
        if len(lines) != 1 or not lines[0].startswith("ombrelis-cli sort : ") or gnu[0] == 0:
            check.failures.append(f"refused {options}: message {lines!r}")


def random_order(check, folder):
    """-R with one source: the same order twice, a permutation of the input, equal keys side by side."""
    source = os.path.join(folder, "source")
    with open(source, "wb") as out:
        out.write(bytes(range(256)) * 64)
    rng = random.Random(5)
    lines = [rng.choice(["a", "b", "c", "A", "10", "9", "x y"]) for _ in range(3000)]
    data = "".join(line + "\n" for line in lines).encode()
    for extra in ([], ["-S", "4K"], ["-f"], ["-k1,1"]):
        check.cases += 1
        command = [check.cli, "sort", "-R", f"--random-source={source}"] + extra
        first = run(command, data, "C")[1]
        second = run(command, data, "C")[1]
        got = first.decode().split("\n")[:-1]
        fold = str.upper if "-f" in extra else str
        keys = [fold(line.split()[0] if "-k1,1" in extra else line) for line in got]
        runs = [k for i, k in enumerate(keys) if i == 0 or keys[i - 1] != k]
        if first != second or sorted(got) != sorted(lines) or len(runs) != len(set(runs)):
            check.failures.append(f"random {extra}: not one grouped order")


def parallel_paths(check, rng):
    """Lists long enough that the encoding and the comparison sort share the work among threads."""
    lines = [table.random_line(rng) for _ in range(30000)]
    data = b"".join(line + b"\n" for line in lines)
    for locale, options in [("C", ["-k2,2n"]), ("C", ["-V"]), ("C", ["-f", "-u"]), ("C", ["-t,", "-k2", "-s"]),
                            ("C", ["-k1,1M", "-k2,2gr"]), ("fr_FR.UTF-8", []), ("fr_FR.UTF-8", ["-k2,2", "-u"])]:
        check.same("parallel", options, data, locale, ["--parallel=4"])


def locale_default(check, rng, folder):
    words = [w.encode() for w in LOCALE_WORDS] + ILL_FORMED
    lines = words * 6 + [w.upper() for w in words] + [w + b" " + rng.choice(words) for w in words]
    rng.shuffle(lines)
    data = b"".join(line + b"\n" for line in lines)
    for locale in INSTALLED_LOCALES:
        check.same("default", [], FRENCH, locale)
        for options in ([], ["-s"], ["-u"], ["-r"], ["-ru"], ["-f"], ["-z"]):
            check.same("default", options, data, locale)
            check.same("default external", options, data, locale, ["-S", "4K", "--batch-size", "2"])
            check.merged(options, data, locale, folder)
        check.checked([], data, locale)
        check.checked(["-u"], data, locale)


def prefixed_default(check, rng):
    """Long lists in the default order, which the collation prefixes sort: words with accents,
    capitals, ligatures, punctuation, ill-formed bytes, long shared beginnings, repeats; and by a
    first key of text, which they sort too."""
    words = [w.encode() for w in LOCALE_WORDS] + ILL_FORMED + [b"abcdefghijklmnopqrstuvwxyz" * 2]
    lines = []
    for _ in range(24000):
        line = rng.choice(words)
        for _ in range(rng.randint(0, 3)):
            line += rng.choice([b"", b" ", b"-", b"'", b"/", b"\t"]) + rng.choice(words)
        lines.append(line)
    data = b"".join(line + b"\n" for line in lines)
    for locale in PREFIXED_LOCALES:
        for options in ([], ["-s"], ["-u"], ["-r"], ["-k2"], ["-k2,2", "-u"], ["-t-", "-k2r", "-k1,1"],
                        ["-b", "-k2,2", "-s"], ["-k2,2", "-k1,1n"]):
            check.same("prefixed", options, data, locale)
        check.same("prefixed external", [], data, locale, ["-S", "400K"])


def files0_from(check, folder):
    """--files0-from: the inputs that a file or standard input names, and GNU's refusals, by status."""
    names = []
    for k, text in enumerate([b"b 2\nd 1\n", b"a 3\n", b"c 10\nb 1\n"]):
        names.append(os.path.join(folder, f"named{k}").encode())
        with open(names[-1], "wb") as named:
            named.write(text)
    listed = os.path.join(folder, "names")
    with open(listed, "wb") as out:
        out.write(b"\0".join(names))
    check.same("files0", [f"--files0-from={listed}", "-k2,2n"], b"", "C")
    check.same("files0", ["--files0-from=-"], b"\0".join(names) + b"\0", "fr_FR.UTF-8")
    for options, data in [(["--files0-from=-"], b""), (["--files0-from=-"], names[0] + b"\0\0" + names[1]),
                          (["--files0-from=-"], b"-\0"), ([f"--files0-from={listed}", listed], b""),
                          (["--files0-from=-", "-c"], b"\0".join(names)),
                          (["--files0-from=" + os.path.join(folder, "missing")], b"")]:
        gnu = check.same("files0 refused", options, data, "C")
        if gnu[0] != 2:
            check.failures.append(f"files0 {options}: GNU accepts what the table says it refuses")


def main():
    check = Comparison(sys.argv[1])
    rng = random.Random(20270103)
    with tempfile.TemporaryDirectory() as folder:
        temporary = os.path.join(folder, "tmp")
        os.mkdir(temporary)
        os.environ["KEYED_SORT_TMP"] = temporary
        keyed_table(check, rng, folder)
        refused_keys(check, rng)
        random_order(check, folder)
        parallel_paths(check, rng)
        files0_from(check, folder)
        locale_default(check, rng, folder)
        prefixed_default(check, rng)
        if os.listdir(temporary):
            check.failures.append(f"temporary files left behind: {os.listdir(temporary)}")
    for failure in check.failures:
        print("differs from GNU sort:", failure)
    print(f"{check.cases - len(check.failures)} of {check.cases} cases agree with GNU sort")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
