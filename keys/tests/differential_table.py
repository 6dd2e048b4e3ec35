#!/usr/bin/env python3
"""The comparison model beside sort(1) itself: each option set of the table sorts a generated input
with both, under each locale, and the outputs must be the same bytes, the exit statuses the same
status. Inputs mix words (capitals, accents, ligatures), numbers of every form (signs, decimal
points of both locales, thousands separators, exponents, hexadecimal, inf, nan, sizes), month
names of both locales, versions, blanks and empty fields, NUL and bytes >= 0x80.

Usage: differential_table.py KEYSORT"""

import random
import subprocess
import sys

LOCALES = ["C", "fr_FR.UTF-8", "fr_FR.ISO-8859-1"]

WORDS = ["a", "b", "B", "abc", "Abc", "ABC", "abd", "zèbre", "école", "École", "ecole", "œuf", "oeuf",
         "e", "é", "f", "x-y", "x_y", "l'a", "la", "", "-", ".", "~", "a~", "a.b", "Zz", "zz"]
NUMBERS = ["0", "00", "-0", "+1", "1", "01", "-1", "2", "10", "-10", "1.5", "1,5", "-1.5", "-1,5",
           ".5", ",5", "-.5", "1.", "1e3", "1E-2", "-2e2", "0x1A", "0x1p3", "inf", "-inf", "INF", "  7", "\t8", "1,234", "99999999999999999999", "-99999999999999999998", "3.14159", "3.1415900"]
# sort(1) places NaNs after what is no number and before the numbers, but orders them among
# themselves by bytes of memory that it leaves unset: they are checked apart, as one class.
NANS = ["nan", "-nan", "NaN", "nan(1)", "nan(0x5)", " nan"]
SIZES = ["1K", "1k", "2K", "1M", "0.5M", "-1M", "-2K", "1G", "1T", "3P", "1E", "1Z", "1Y",
         "0K", "10", "1.5G", "1,5G", "1Kb", "K"]
MONTHS = ["jan", "JAN", "Feb", "mar", " apr", "MAY", "jun", "jul", "aug", "sep", "oct", "nov", "dec",
          "janv.", "févr.", "FÉVR.", "mars", "avril", "mai", "juin", "juil.", "août", "sept.", "déc.",
          "xyz", "ja", "decembre"]
VERSIONS = ["1.2", "1.10", "1.2.3", "1.02", "1.2a", "1.2~rc1", "1.2.tar.gz", "1.10.tar.gz",
            "x-1.0", "x-1.0~", ".", "..", ".a", ".1", "a1b2", "a01", "a1", "~", "1~~", "v2.0.1"]
ODD = [b"a\0b", b"\0", b"a\0", b"\x80", b"\xff", b"\xc3", b"\x01a", b"a\x7f", b"\xe9t\xe9",
       b"1\xa0234", b"12\xa0345,5", b"\xe9cole", b"f\xe9vr."]
POOLS = [[w.encode() for w in pool] for pool in (WORDS, NUMBERS, SIZES, MONTHS, VERSIONS)] + [ODD]
JOINS = [b" ", b"  ", b"\t", b",", b":", b", ", b" \t", b""]


def random_line(rng):
    fields = [rng.choice(rng.choice(POOLS)) for _ in range(rng.randint(1, 5))]
    line = fields[0]
    for field in fields[1:]:
        line += rng.choice(JOINS) + field
    if rng.random() < 0.2:
        line = rng.choice([b" ", b"  ", b"\t"]) + line
    return line


def uniform_line(rng, pool):
    """Fields of one kind only, so that one ordering meets many close values and ties."""
    return b" ".join(rng.choice(pool) for _ in range(rng.randint(1, 3)))


def random_input(rng, count=160):
    pool = rng.choice(POOLS)
    lines = [random_line(rng) if rng.random() < 0.6 else uniform_line(rng, pool) for _ in range(count)]
    # Repeats and near-repeats give the orderings ties to settle, and -u runs to keep the first of.
    lines += [rng.choice(lines) for _ in range(20)]
    lines += [rng.choice(lines).upper() for _ in range(10)]
    lines += [b""] * 3
    rng.shuffle(lines)
    return b"".join(line + b"\n" for line in lines)


def to_bytes(text):
    return text.encode("utf-8", "surrogateescape")


ACCEPTED = [
    [], ["-r"], ["-s"], ["-u"], ["-ru"], ["-f"], ["-d"], ["-i"], ["-fd"], ["-fi"], ["-di"], ["-b"],
    ["-fu"], ["-du"], ["-n"], ["-g"], ["-h"], ["-M"], ["-V"], ["-nr"], ["-gs"], ["-hs"], ["-Mr"],
    ["-Vf"], ["-Vd"], ["-fM"], ["-fn"], ["-bn"], ["-nu"], ["-Mu"], ["-Vu"], ["-hu"], ["-gr"],
    ["-k2"], ["-k2,2"], ["-k2,2n"], ["-k2n,2"], ["-k2,2nr"], ["-k1.2,1.3"], ["-k1.2b,1.3"],
    ["-k1.2,1.3b"], ["-k2.3"], ["-k2.3,2.5"], ["-k3,2"], ["-k2.5,2.2"], ["-k2,2.0"], ["-k2,3.0"],
    ["-k5"], ["-k4,6"], ["-k1.100"], ["-k2.1b,2.2b"], ["-k2b"], ["-k2,2b"], ["-b", "-k2,2"],
    ["-k2,2", "-b"], ["-k 2,2"], ["-k+2"], ["-k1.+2"], ["-k99999999999999999999999"],
    ["-k1,99999999999999999999999"],
    ["-t,", "-k2,2"], ["-t,", "-k2"], ["-t,", "-k3,3n"], ["-t:", "-k2,2", "-k1,1r"],
    ["-t,", "-k2.2,2.3"], ["-t,", "-k2,2.2"], ["-t,", "-k2b,2"], ["-t,", "-b", "-k2,2"],
    ["-t", " ", "-k2,2"], ["-t", " ", "-k3"], ["-t", "\\0", "-k2,2"], ["-t,", "-t,", "-k2"],
    ["-t\t", "-k2,2", "-k1,1"], ["-t,", "-k1.3,1.2"], ["-t,", "-k2,1"],
    ["-k2,2", "-k1,1"], ["-k2,2n", "-k1,1r"], ["-k2,2", "-n"], ["-k2,2b", "-n"], ["-k2,2r", "-f"],
    ["-r", "-k2,2"], ["-r", "-k2,2n"], ["-s", "-k2,2"], ["-u", "-k2,2"], ["-s", "-r", "-k1,1"],
    ["-u", "-k2,2n"], ["-u", "-f"], ["-u", "-r", "-k1,1"], ["-s", "-k1,1f"], ["-s", "-k2,2n", "-r"],
    ["-k1,1f", "-k1,1"], ["-k1,1d", "-u"], ["-i", "-k2"], ["-f", "-k1,1", "-k2,2n"],
    ["+1"], ["+1", "-2"], ["+0.1", "-0.3"], ["+1b", "-2n"], ["+1", "-0"], ["+2.1", "-3.2"],
    ["+1", "-2", "+0", "-1"], ["-n", "+1"], ["+0", "-1", "-r"], ["+1.1b", "-1.3"], ["+3"],
    ["+0.0", "-0.0"], ["+1", "-1"],
    ["--key=2,2", "--numeric-sort"], ["--sort=month", "-k1,1"], ["--sort=v"], ["--sort=g"],
    ["--field-separator=,", "--key", "2,2"], ["--ignore-case", "--reverse"],
    ["--dictionary-order", "--ignore-nonprinting"], ["--human-numeric-sort", "--unique"],
    ["-k1,1M"], ["-k2,2g", "-k1,1"], ["-k1,1h"], ["-k1V,1"], ["-k1,1fd"], ["-k1,1i"], ["-bk2,2"],
    ["-k2,2M", "-k1,1V"], ["-k1,1Mb"], ["-k2,2gr"], ["-k2,2hb"], ["-t,", "-k1,1n", "-k2,2M"],
    ["-k2,2V", "-k1,1n"], ["-k1,1bf", "-k2,2nr", "-u"], ["-nR", "-k1,1"], ["-nR", "-k1,1n"],
    # With NUL ending the lines, a line feed inside one is a blank.
    ["-z", "-k2,2"], ["-z", "-k2b,2"], ["-z", "-n"], ["-z", "-t,", "-k2"], ["-z", "-u", "-k1,1f"],
]

REFUSED = [
    ["-k0"], ["-k1.0"], ["-k-1"], ["-k1,0"], ["-k1x"], ["-k1.x"], ["-k,2"], ["-k1,2.x"], ["-k1,x"],
    ["-k1b.2"], ["-k1,1e"], ["-k", ""], ["-k", " "], ["-k1.", ""], ["-t", "ab"], ["-t", ""],
    ["-t,", "-t:"], ["-t", "\\1"], ["-nR"], ["-k1,1gM"], ["-nd"], ["-hV"], ["-k1,1Mn"],
    ["-n", "-k1,1b", "-g", "-k2,2gh"], ["-fi", "-M"], ["-gR"], ["--sort=x"], ["--sort="],
    ["+0", "-1x"], ["+0", "-1.x"], ["+1", "-2.0b,"], ["-k1,1", "-k0,1"], ["-b", "-nhk1"],
]


NAN_OPTIONS = [["-g"], ["-g", "-r"], ["-g", "-s"], ["-k1,1g", "-k1,1"]]


def nan_input(rng):
    tokens = NUMBERS + NANS + WORDS
    return b"".join(rng.choice(tokens).encode() + b"\n" for _ in range(120))


def nans_as_one(output):
    lines = output.split(b"\n")
    return [b"NAN" if line.strip().lower().lstrip(b"-").startswith(b"nan") else line for line in lines]


def run(program, options, data, locale):
    environment = {"LC_ALL": locale, "PATH": "/usr/bin:/bin"}
    result = subprocess.run([program] + options, input=data, capture_output=True, env=environment)
    return result.returncode, result.stdout


def main():
    keysort = sys.argv[1]
    rng = random.Random(20250103)
    failures = []
    cases = 0
    for locale in LOCALES:
        for options, round in [(options, round) for options in ACCEPTED for round in range(2)] + \
                [(options, 0) for options in REFUSED]:
            data = random_input(rng)
            arguments = [to_bytes(option) for option in options]
            gnu_status, gnu_output = run("sort", arguments, data, locale)
            our_status, our_output = run(keysort, arguments, data, locale)
            cases += 1
            refused = options in REFUSED
            if refused and gnu_status == 0:
                failures.append(f"{locale} {options}: sort(1) accepts what the table says it refuses")
            if (gnu_status, gnu_output) != (our_status, our_output):
                first = next((i for i, (x, y) in enumerate(zip(gnu_output.split(b"\n"), our_output.split(b"\n")))
                              if x != y), None)
                failures.append(f"{locale} {options}: sort(1) status {gnu_status}, ours {our_status}; "
                                f"first different output line {first}")
                with open(f"differential-{len(failures)}.in", "wb") as saved:
                    saved.write(data)
        for options in NAN_OPTIONS:
            data = nan_input(rng)
            gnu_status, gnu_output = run("sort", options, data, locale)
            our_status, our_output = run(keysort, options, data, locale)
            cases += 1
            if gnu_status != our_status or nans_as_one(gnu_output) != nans_as_one(our_output):
                failures.append(f"{locale} {options}: NaNs placed otherwise than by sort(1)")
    for failure in failures:
        print(failure)
    print(f"{cases} cases, {len(failures)} different")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
