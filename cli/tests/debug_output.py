#!/usr/bin/env python3
"""sort --debug against GNU sort's, byte for byte once GNU's English words are put in ours: the
warnings on standard error and the annotated lines on standard output, separately, for keys with
and without -t, -b, every ordering, -f/-d/-i, -r, -s, -u, the old key form, keys that match
nothing or end before they start, random keys, -z, tabs, control bytes, 2- to 4-byte and wide characters and ill-formed bytes, under the
C locale, C.UTF-8 and both French ones. GNU runs with its messages in English (LC_MESSAGES=C); the French
words come from the one table the command prints them from. The sorted lines must also be those
that the same options write without --debug.

Usage: debug_output.py OMBRELIS_CLI SOURCE_FOLDER SANITIZED   (SANITIZED is ON in the sanitizer build,
whose every run starts slowly: it takes every tenth case)"""

import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[2], "keys", "tests"))
import differential_table as table  # noqa: E402

LOCALES = ["C", "fr_FR.UTF-8", "fr_FR.ISO-8859-1"]
PREFIX = b"ombrelis-cli sort : "
HELP_HINT = " (voir « ombrelis-cli sort --help »)\n".encode()
QUOTE = rb"(?:'|\xe2\x80\x98)(.*?)(?:'|\xe2\x80\x99)"

# GNU's English for each entry of the command's French table; a group in quotes is quoted again in
# the command's style.
ENGLISH = {
    "kLocaleFailed": rb"failed to set locale",
    "kCollation": rb"text ordering performed using Q sorting rules",
    "kByteComparison": rb"text ordering performed using simple byte comparison",
    "kObsoleteKey": rb"obsolescent key Q used; consider Q instead",
    "kZeroWidth": rb"key (\d+) has zero width and will be ignored",
    "kLeadingBlanks": rb"leading blanks are significant in key (\d+); consider also specifying 'b'",
    "kNumericSpans": rb"key (\d+) is numeric and spans multiple fields",
    "kSeparatorMinus": rb"field separator Q is treated as a minus sign in numbers",
    "kSeparatorPlus": rb"field separator Q is treated as a plus sign in numbers",
    "kSeparatorDecimalPoint": rb"field separator Q is treated as a decimal point in numbers",
    "kSeparatorGroup": rb"field separator Q is treated as a group separator in numbers",
    "kDecimalPoint": rb"numbers use Q as a decimal point in this locale",
    "kDecimalPointNote": rb"note numbers use Q as a decimal point in this locale",
    "kMultibyteGroup": rb"the multi-byte number group separator in this locale is not supported",
    "kOptionIgnored": rb"option Q is ignored",
    "kOptionsIgnored": rb"options Q are ignored",
    "kReverseLastResort": rb"option '-r' only applies to last-resort comparison",
    "kNoMatch": rb"\^ no match for key",
    "kIncompatible": rb"options Q are incompatible",
}

OPTIONS = [
    [], ["-b"], ["-r"], ["-s"], ["-u"], ["-n"], ["-g"], ["-h"], ["-M"], ["-V"], ["-f"], ["-d"], ["-i"],
    ["-k2"], ["-k2b"], ["-k2,2"], ["-k1,1"], ["-k1.2,1.3"], ["-k1.3b,1"], ["-k2.2b,2.4b"], ["-k3,3"],
    ["-k2n"], ["-k2,2n"], ["-k1,1n", "-k2,2h"], ["-k2g"], ["-k2,2M"], ["-k1,2M"], ["-k2,2V"], ["-k2h"],
    ["-t", ",", "-k2,2"], ["-t", ",", "-k2n"], ["-t", ",", "-k1,2n"], ["-t", ".", "-k1,2n"],
    ["-t", "-", "-k1,2n"], ["-t", "+", "-k1,2g"], ["-t", "+", "-k1,2n"], ["-t", ",", "-n"],
    ["-t", "\t", "-k2"], ["-t", " ", "-k2,2n"], ["-t", ":", "-k3"],
    ["-k2,1"], ["-k1.5,1.2"], ["-k1,1.0"], ["-k2,2", "-k2,1", "-k3n"],
    ["+1"], ["+1", "-2"], ["+0b", "-1n"], ["+1.2", "-3.4"], ["-k1,1", "+2"],
    ["-r", "-k1,1n"], ["-nr", "-k1,1f"], ["-f", "-d", "-k1,1n"], ["-b", "-k1,1n"], ["-b", "-k1,1"],
    ["-fb", "-k1b,1"], ["-R", "-k1,1n"], ["-s", "-r", "-k1,1n"], ["-u", "-r", "-k1,1n"],
    ["-s", "-k2"], ["-u", "-k2,2"], ["-s", "-n"], ["-rM", "-k1,1n", "-k2,2"], ["-i", "-d", "-k1,1"],
    ["-k1,1f", "-k2,2d", "-r"], ["-z", "-k2"], ["-z"], ["-m"], ["-S", "1K"], ["--parallel=2", "-k2"],
]
# The refusals: GNU's message and status, no sorting.
REFUSED = [["-o", "out"], ["-c"], ["-C"]]

FIXED_LINES = [b"b 2", b"a\t1", b"  c 10", "àé x".encode(), b"", b"\x01\x02 ctl", b"a\xc3", b"\xe2\x82\xac\xe2\x82\xacx 3",
               "日本語 12".encode(), "e\u0301t\u00e9 -4,5".encode(), "\U0001f600 7K".encode(), b"\xff\xfe 1.5M",
               b" jan 3", b"FEB 1,234", "f\u00e9vr. 2".encode(), b"x,1,2", b",,", b"-1,5.2", b"a+1+2", b"0x1p3 inf",
               b"\t\t9", b" \t 8 ", b"1\xa0234", b"12\xa0345,5"]


def quoted(text):
    """The command's quoting: UTF-8 characters as they are, other bytes escaped."""
    out, at = b"\xc2\xab ", 0
    while at < len(text):
        length = next((n for n in (1, 2, 3, 4) if valid_utf8(text[at:at + n])), 0)
        if length > 1 or (length == 1 and 0x20 <= text[at] != 0x7F):
            out += text[at:at + length]
            at += length
            continue
        out += {10: b"\\n", 9: b"\\t", 13: b"\\r"}.get(text[at], b"\\x%02x" % text[at])
        at += 1
    return out + b" \xc2\xbb"


def valid_utf8(piece):
    try:
        return len(piece.decode("utf-8")) == 1
    except UnicodeDecodeError:
        return False


def french_table(source):
    text = open(os.path.join(source, "keys", "KeyDebug.cpp"), encoding="utf-8").read()
    entries = re.findall(r'\{DebugMessage::(k\w+),\s*"((?:[^"\\]|\\.)*)"\}', text)
    french = {name: words.encode() for name, words in entries}
    if set(french) != set(ENGLISH):
        raise SystemExit(f"the French table and this test's English differ: {set(french) ^ set(ENGLISH)}")
    return [(re.compile(ENGLISH[name].replace(b"Q", QUOTE)), b"Q" in ENGLISH[name], french[name])
            for name in ENGLISH]


def translated(line, translations):
    for english, quotes, french in translations:
        match = english.fullmatch(line)
        if match:
            arguments = [quoted(group) if quotes else group for group in match.groups()]
            parts = french.split(b"%s")
            return parts[0] + b"".join(argument + part for argument, part in zip(arguments, parts[1:]))
    return b"UNTRANSLATED " + line


def gnu_in_ours(stdout, stderr, translations):
    stdout = re.sub(rb"\^ no match for key", lambda _: translated(b"^ no match for key", translations), stdout)
    lines = [PREFIX + translated(line[len(b"sort: "):], translations) if line.startswith(b"sort: ") else line
             for line in stderr.split(b"\n")]
    return stdout, b"\n".join(lines)


def run(command, data, locale, gnu):
    # GNU's words stay English when only its messages are in the C locale.
    categories = {"LC_COLLATE": locale, "LC_CTYPE": locale, "LC_NUMERIC": locale, "LC_TIME": locale,
                  "LC_MESSAGES": "C"}
    environment = {"PATH": "/usr/bin:/bin", **(categories if gnu else {"LC_ALL": locale})}
    # In a folder of its own, where a case that names a file leaves nothing behind.
    with tempfile.TemporaryDirectory() as folder:
        done = subprocess.run(command, input=data, capture_output=True, env=environment, cwd=folder, timeout=60)
    return done.returncode, done.stdout, done.stderr


def random_options(rng):
    """Keys of random fields, offsets and letters (no R: that order is not GNU's), -t, global options."""
    def position(end):
        text = str(rng.randint(1, 3))
        if rng.random() < 0.4:
            text += "." + str(rng.randint(0 if end else 1, 3))
        return text + ("".join(rng.sample("bdfgiMhnrV", rng.randint(0, 2))) if rng.random() < 0.5 else "")
    options = ["-t", rng.choice([",", " ", "-", ".", "+", ":", "\t"])] if rng.random() < 0.4 else []
    for _ in range(rng.randint(0, 2)):
        options.append("-k" + position(False) + ("," + position(True) if rng.random() < 0.6 else ""))
    return options + rng.sample(["-b", "-r", "-s", "-u", "-n", "-f", "-d", "-i", "-M", "-h", "-g", "-V"],
                                rng.randint(0, 2))


def main():
    cli, source = sys.argv[1], sys.argv[2]
    translations = french_table(source)
    rng = random.Random(7)
    inputs = [b"".join(line + b"\n" for line in FIXED_LINES), table.random_input(rng, 40), table.random_input(rng, 40)]
    cases, failures = [], []

    def compare(options, data, locale, refused=False):
        cases.append((options, data, locale, refused))

    def check(options, data, locale, refused):
        gnu = run(["sort", "--debug"] + options, data, locale, True)
        ours = run([cli, "sort", "--debug"] + options, data, locale, False)
        expected = (gnu[0],) + gnu_in_ours(gnu[1], gnu[2], translations)
        if refused:  # the command points to its help after each refusal
            expected = expected[:2] + (expected[2].rstrip(b"\n") + HELP_HINT,)
        elif gnu[0] != 0:  # a random key that GNU refuses: the keys' own tests check the message
            expected, ours = expected[:2], ours[:2]
        for what, want, got in zip(("status", "stdout", "stderr"), expected, ours):
            if want != got:
                failures.append(f"{locale} {options} {what}:\n  GNU  {want!r:.600}\n  ours {got!r:.600}")
        if gnu[0] != 0:
            return
        plain = run([cli, "sort"] + options, data, locale, False)
        lines = ours[1].split(b"\n")[:-1]
        shown = b"".join(line.replace(b">", b"\t") + b"\n" for line in lines[::1 + annotations(options)])
        if b">" not in data and "-z" not in options and shown != plain[1]:
            failures.append(f"{locale} {options}: the lines shown are not those sorted without --debug")

    for locale in LOCALES:
        for options in OPTIONS:
            for data in inputs:
                compare(options, data.replace(b"\n", b"\0") if "-z" in options else data, locale)
        for options in REFUSED:
            compare(options, inputs[0], locale, refused=True)
    # C.UTF-8 orders bytes by its own rules, which GNU names; its characters have widths of their own.
    for options in OPTIONS[:24]:
        compare(options, inputs[0], "C.UTF-8")
    for _ in range(150):
        compare(random_options(rng), rng.choice(inputs), rng.choice(LOCALES))
    compare(["-k2n"], inputs[0], "xx_YY.UTF-8")
    compare(["-t", "\xa0".encode("latin-1").decode("utf-8", "surrogateescape"), "-k1,2n"], inputs[0],
            "fr_FR.ISO-8859-1")
    if sys.argv[3] in ("ON", "1", "TRUE", "YES"):
        cases = cases[::10]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        list(pool.map(lambda case: check(*case), cases))
    for failure in failures[:20]:
        print(failure)
    print(f"{len(cases)} cases, {len(failures)} differences")
    return 1 if failures else 0


def annotations(options):
    """The marks under each line: one per key, then the whole line unless -s or -u or no key."""
    keys = sum(1 for o in options if o.startswith("-k") or (o.startswith("+") and o[1:2].isdigit()))
    globals_only = keys == 0 and any(o[0] == "-" and set(o[1:]) & set("bdfghiMnRV") and o[1] not in "kt"
                                     for o in options if len(o) > 1 and not o.startswith("--"))
    keys = keys or int(globals_only)
    return keys + (0 if keys and ("-s" in options or "-u" in options) else 1)


if __name__ == "__main__":
    sys.exit(main())
