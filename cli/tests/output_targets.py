#!/usr/bin/env python3
"""sort -o on every kind of target, beside GNU sort on the same setup.

Each kind of target (a plain file, another hard link, a symbolic link, a dangling one, a loop of
links, a file in /dev/shm, a /proc/self/fd name, /dev/stdout, a FIFO, a device, files that the user
may not write, folders that the user may not change, a setuid file, a file with an ACL, a name too
long for a temporary one) meets each situation: a plain sort, the target also an input (sorted, and
merged with -m), an input that cannot be read, a full disk, a stop signal while the input is read.
Every case checks the target's contents, inode, link count, mode, owner and ACL, and that nothing is
left behind in its folder or the temporary folder; then GNU sort meets the same setup, and the
status and contents must agree, save where this tool keeps more than GNU (listed with each case).

Cases that need root (another owner, mounting a small file system) are skipped, with the reason
printed, when the test does not run as root; cases for another user run as nobody.

Usage: output_targets.py OMBRELIS_CLI [SANITIZED]
"""

import heapq
import os
import pwd
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

GNU_SORT = "/usr/bin/sort"
MERGED_WITH = b"b\nd\n"    # the other input of a merge with the target
ROOT = os.geteuid() == 0
NOBODY = pwd.getpwnam("nobody") if ROOT else None
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
TIMEOUT = 20


def lines(count, seed):
    rng = random.Random(seed)
    return b"".join(f"{rng.randrange(10 ** 8)} ligne {rng.randrange(1000)}\n".encode() for _ in range(count))


def sort_bytes(data):
    return b"".join(sorted(data.splitlines(keepends=True)))


# The target's contents: unsorted, so that a sort of the target itself shows, and more than the
# buffers that a merge reads ahead and writes behind, so that a merge that wrote over its own input
# before reading it would lose lines. The input does not fit the small file system of the full-disk
# cases once the target is on it.
PREVIOUS = lines(8000, 17)
INPUT = lines(40000, 18)
SMALL_FILE_SYSTEM = "512k"
SORTED_INPUT = sort_bytes(INPUT)


class Setup:
    """What a kind of target makes in its folder: the name given to -o, the file it leads to, and
    how the process is started."""

    def __init__(self, target, real, user="root", stdout=None, pass_fds=(), fifo=False):
        self.target = target
        self.real = real          # the file whose contents are checked; None for a device
        self.user = user          # "root" or "nobody"
        self.stdout = stdout      # a descriptor for the process's standard output
        self.pass_fds = pass_fds
        self.fifo = fifo          # the target is a FIFO, read while the process runs


def write(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def give_to_nobody(*paths):
    for path in paths:
        os.lchown(path, NOBODY.pw_uid, NOBODY.pw_gid)


def plain(folder):
    real = os.path.join(folder, "t")
    write(real, PREVIOUS, 0o640)
    if ROOT:
        give_to_nobody(real)   # root runs it: the rename must keep another owner and the mode
    return Setup(real, real)


def hard_link(folder):
    real = os.path.join(folder, "t")
    write(real, PREVIOUS)
    os.link(real, os.path.join(folder, "t2"))
    return Setup(os.path.join(folder, "t2"), real)


def symbolic_link(folder):
    real = os.path.join(folder, "t")
    write(real, PREVIOUS)
    os.symlink("t", os.path.join(folder, "link"))
    return Setup(os.path.join(folder, "link"), real)


def dangling_link(folder):
    os.symlink("made", os.path.join(folder, "link"))
    return Setup(os.path.join(folder, "link"), os.path.join(folder, "made"))


def loop_of_links(folder):
    os.symlink("b", os.path.join(folder, "a"))
    os.symlink("a", os.path.join(folder, "b"))
    return Setup(os.path.join(folder, "a"), None)


def shared_memory(folder):
    real = f"/dev/shm/ombrelis-output-{os.getpid()}-{os.path.basename(folder)}"
    write(real, PREVIOUS)
    return Setup(real, real)


def descriptor_name(folder):
    real = os.path.join(folder, "t")
    write(real, PREVIOUS)
    fd = os.open(real, os.O_RDWR)
    return Setup(f"/proc/self/fd/{fd}", real, pass_fds=(fd,))


def standard_output(folder):
    real = os.path.join(folder, "t")
    write(real, PREVIOUS)
    return Setup("/dev/stdout", real, stdout=os.open(real, os.O_WRONLY | os.O_APPEND))


def fifo(folder):
    path = os.path.join(folder, "fifo")
    os.mkfifo(path)
    return Setup(path, None, fifo=True)


def device(folder):
    return Setup("/dev/null", None)


def world_writable(folder):
    os.chmod(folder, 0o777)


def read_only_file(folder):
    world_writable(folder)
    real = os.path.join(folder, "t")
    write(real, PREVIOUS, 0o444)
    give_to_nobody(real)
    return Setup(real, real, user="nobody")


def other_users_file(folder):
    world_writable(folder)    # nobody could replace the name, not write the file
    real = os.path.join(folder, "t")
    write(real, PREVIOUS, 0o644)
    return Setup(real, real, user="nobody")


def read_only_folder(folder):
    real = os.path.join(folder, "t")
    write(real, PREVIOUS)
    give_to_nobody(real, folder)
    os.chmod(folder, 0o555)
    return Setup(real, real, user="nobody")


def sticky_folder(folder):
    os.chmod(folder, 0o1777)
    real = os.path.join(folder, "t")
    write(real, PREVIOUS, 0o666)
    return Setup(real, real, user="nobody")


def setuid_file(folder):
    real = os.path.join(folder, "t")
    write(real, PREVIOUS, 0o6755)
    return Setup(real, real)


def file_with_acl(folder):
    real = os.path.join(folder, "t")
    write(real, PREVIOUS)
    subprocess.run(["setfacl", "-m", "u:nobody:rw", real], check=True, capture_output=True)
    return Setup(real, real)


def long_name(folder):
    real = os.path.join(folder, "n" * os.pathconf(folder, "PC_NAME_MAX"))
    write(real, PREVIOUS)
    return Setup(real, real)


class Kind:
    def __init__(self, name, prepare, way, needs=None, situations=None):
        self.name = name
        self.prepare = prepare
        self.way = way                # "rename", "in place", "refused"
        self.needs = needs            # why it cannot run here, or None
        self.situations = situations  # those that apply, or None for all


NOT_FILES = ["success", "unreadable input", "signal"]


def kinds():
    no_root = None if ROOT else "needs root (another owner)"
    no_acl = None if shutil.which("setfacl") else "setfacl missing (package acl)"
    return [
        Kind("regular file", plain, "rename"),
        Kind("second hard link", hard_link, "in place"),
        Kind("symbolic link", symbolic_link, "in place"),
        Kind("dangling link", dangling_link, "in place", situations=NOT_FILES),
        Kind("loop of links", loop_of_links, "refused", situations=NOT_FILES),
        Kind("/dev/shm file", shared_memory, "in place",
             situations=["success", "own input", "own input, -m", "unreadable input", "signal"]),
        Kind("/proc/self/fd name", descriptor_name, "in place"),
        Kind("/dev/stdout", standard_output, "in place"),
        Kind("FIFO", fifo, "in place", situations=NOT_FILES),
        Kind("device", device, "in place", situations=NOT_FILES + ["full disk"]),
        Kind("read-only file", read_only_file, "refused", no_root),
        Kind("other user's file", other_users_file, "refused", no_root),
        Kind("read-only folder", read_only_folder, "in place", no_root),
        Kind("sticky folder", sticky_folder, "in place", no_root),
        # Anyone but root who writes such a file loses its set-id bits to the kernel, GNU sort too.
        Kind("setuid file", setuid_file, "in place", None if ROOT else "needs root (keeps set-id bits)"),
        Kind("file with an ACL", file_with_acl, "in place", no_acl),
        Kind("very long name", long_name, "in place"),
    ]


SITUATIONS = ["success", "own input", "own input, -m", "unreadable input", "full disk", "signal"]


def arguments(situation, setup, folder):
    given = os.path.join(folder, "input")
    if situation == "own input":
        return ["-o", setup.target, setup.real]
    if situation == "own input, -m":
        # A small budget keeps the merge's read-ahead well below the target's size.
        return ["-m", "-S", "64K", "-o", setup.target, setup.real, os.path.join(folder, "other")]
    if situation == "unreadable input":
        return ["-o", setup.target, given, os.path.join(folder, "missing-input")]
    if situation == "signal":
        return ["-o", setup.target, os.path.join(folder, "slow")]
    return ["-o", setup.target, given]


def expected_output(situation):
    if situation == "own input":
        return sort_bytes(PREVIOUS)
    if situation == "own input, -m":
        # Merged as they stand, the target's line first on a tie: it is not sorted.
        return b"".join(heapq.merge(PREVIOUS.splitlines(keepends=True), MERGED_WITH.splitlines(keepends=True)))
    return SORTED_INPUT


def snapshot(path):
    """What the file is: contents, inode, links, mode, owner, ACL, and whether the name is a link."""
    if path is None or not os.path.lexists(path):
        return None
    try:
        status = os.stat(path)
    except OSError as error:
        return ("unreachable", error.errno)
    with open(path, "rb") as f:
        contents = f.read() if stat.S_ISREG(status.st_mode) else b""
    acl = ""
    if shutil.which("getfacl"):
        acl = subprocess.run(["getfacl", "-c", "-p", path], capture_output=True, text=True).stdout
    return {"contents": contents, "inode": status.st_ino, "links": status.st_nlink,
            "mode": oct(status.st_mode), "owner": (status.st_uid, status.st_gid), "acl": acl}


def names(folder):
    return sorted(os.listdir(folder))


def temporary_looking(folders):
    """Names like a temporary file's beside a target, in folders that other programs share."""
    return {os.path.join(folder, name) for folder in folders for name in os.listdir(folder)
            if re.fullmatch(r"\..*\.tmp", name)}


def mount_small_file_system(folder):
    """A file system too small for the target and the output; None when it cannot be mounted."""
    place = os.path.join(folder, "small")
    os.mkdir(place)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={SMALL_FILE_SYSTEM},mode=0755", "tmpfs", place],
                            capture_output=True, text=True)
    return place if result.returncode == 0 else None


class Run:
    def __init__(self, status, err, before, after, names_before, names_after, temporary, fifo_bytes):
        self.status = status
        self.err = err
        self.before = before
        self.after = after
        self.names_before = names_before
        self.names_after = names_after
        self.temporary = temporary
        self.fifo_bytes = fifo_bytes


def run_once(command, kind, situation, folder):
    """Makes the setup in folder, runs command on it, and describes what became of the target."""
    os.chmod(folder, 0o755)
    write(os.path.join(folder, "input"), INPUT)
    write(os.path.join(folder, "other"), MERGED_WITH)
    temporary = os.path.join(folder, "tmp")
    os.mkdir(temporary)
    os.chmod(temporary, 0o777)
    os.mkfifo(os.path.join(folder, "slow"))
    os.chmod(os.path.join(folder, "slow"), 0o666)
    place = os.path.join(folder, "place")
    os.mkdir(place)
    mounted = None
    if situation == "full disk" and kind.name != "device":
        mounted = mount_small_file_system(folder)
        if mounted is None:
            return "cannot mount a small file system"
        place = mounted
    setup = None
    try:
        setup = kind.prepare(place)
        if situation == "full disk" and kind.name == "device":
            setup.target = "/dev/full"
        return run_in(command, setup, situation, folder, place, temporary)
    finally:
        if mounted:
            subprocess.run(["umount", mounted], check=True)
        if setup and setup.real and setup.real.startswith("/dev/shm/") and os.path.exists(setup.real):
            os.unlink(setup.real)


def run_in(command, setup, situation, folder, place, temporary):
    os.chmod(place, os.stat(place).st_mode | 0o005)   # nobody reaches the targets named there
    before = snapshot(setup.real)
    names_before = names(place)
    # /dev, /dev/shm: the folders of targets named outside the case's own folder.
    shared = {os.path.dirname(path) for path in (setup.target, setup.real) if path} - {place, "/proc/self/fd"}
    shared_before = temporary_looking(shared)
    prefix = AS_NOBODY if setup.user == "nobody" else []
    fifo_bytes = bytearray()
    reader = None
    if setup.fifo:
        os.chmod(setup.target, 0o666)
        fifo_fd = os.open(setup.target, os.O_RDONLY | os.O_NONBLOCK)
    process = subprocess.Popen(prefix + command + arguments(situation, setup, folder),
                               stdin=subprocess.DEVNULL, stdout=setup.stdout or subprocess.DEVNULL,
                               stderr=subprocess.PIPE, pass_fds=setup.pass_fds,
                               env=dict(os.environ, LC_ALL="C", TMPDIR=temporary))
    if setup.fifo:
        reader = threading.Thread(target=drain, args=(fifo_fd, fifo_bytes, process))
        reader.start()
    if situation == "signal":
        stop_while_reading(process, os.path.join(folder, "slow"))
    _, err = process.communicate(timeout=TIMEOUT)
    if reader:
        reader.join(TIMEOUT)
    for fd in setup.pass_fds + ((setup.stdout,) if setup.stdout else ()):
        os.close(fd)
    left = os.listdir(temporary) + sorted(temporary_looking(shared) - shared_before)
    return Run(process.returncode, err.decode(errors="replace"), before, snapshot(setup.real),
               names_before, names(place), left, bytes(fifo_bytes))


def drain(fd, into, process):
    """Reads a FIFO while its writer runs, then what it left in the FIFO."""
    while True:
        ended = process.poll() is not None
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            data = b""
        into.extend(data)
        if ended and not data:
            break
        if not data:
            time.sleep(0.005)
    os.close(fd)


def stop_while_reading(process, slow):
    """Gives the process part of its input through a FIFO, then stops it while it waits for more;
    a process that ends before it reads is left alone."""
    while True:
        try:
            fd = os.open(slow, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError:   # no reader yet
            if process.poll() is not None:
                return
            time.sleep(0.005)
    os.write(fd, b"z\ny\n")
    time.sleep(0.15)
    process.send_signal(signal.SIGTERM)
    process.wait(TIMEOUT)
    os.close(fd)


def faults_of(kind, situation, run):
    faults = []
    refused = kind.way == "refused"
    changes = situation in ("success", "own input", "own input, -m") and not refused
    if situation == "signal" and not refused:
        if run.status != -signal.SIGTERM:
            faults.append(f"status {run.status} instead of death by SIGTERM")
    elif changes:
        if run.status != 0:
            faults.append(f"status {run.status} instead of 0: {run.err.strip()}")
    else:
        if run.status != 2:
            faults.append(f"status {run.status} instead of 2")
        if run.err.count("\n") != 1:
            faults.append(f"{run.err.count(chr(10))} lines on standard error: {run.err!r}")
    if run.temporary:
        faults.append(f"left behind: {run.temporary}")
    if run.names_after != run.names_before and not (changes and kind.name == "dangling link"):
        faults.append(f"the target's folder held {run.names_before}, now {run.names_after}")
    if kind.name == "FIFO" and changes and run.fifo_bytes != expected_output(situation):
        faults.append(f"the FIFO carried {len(run.fifo_bytes)} bytes, not the sorted input")
    if run.before is None and run.after is None:
        return faults
    if run.after is None:
        return faults + ["the target is gone"] if run.before else faults
    if run.before is None:
        if not changes:
            faults.append("a target appeared although nothing was written")
        elif run.after["contents"] != expected_output(situation):
            faults.append("the created target does not hold the output")
        return faults
    return faults + file_faults(kind, situation, changes, run.before, run.after)


def file_faults(kind, situation, changes, before, after):
    faults = []
    if changes:
        if after["contents"] != expected_output(situation):
            faults.append(f"contents {after['contents'][:40]!r}… instead of the output")
    elif situation == "full disk" and kind.way == "in place":
        if not SORTED_INPUT.startswith(after["contents"]) or after["contents"] == SORTED_INPUT:
            faults.append("after a full disk, the file written in place is not a part of the output")
    elif after["contents"] != before["contents"]:
        faults.append(f"contents {after['contents'][:40]!r} instead of the previous ones")
    kept = ["links", "mode", "owner", "acl"]
    if kind.way != "rename" or not changes:
        kept.append("inode")
    for field in kept:
        if after[field] != before[field]:
            faults.append(f"{field} {before[field]} became {after[field]}")
    return faults


# Where this tool keeps more than GNU sort, which opens (and creates) its output before it reads the
# inputs and writes every regular file in place.
def gnu_differs(kind, situation):
    if situation == "full disk" and kind.way == "rename":
        return "GNU sort empties the file in place; here the previous contents stay"
    if situation == "full disk" and kind.way == "in place" and kind.name != "device":
        return "each stops at a different byte of the full disk"
    if kind.name == "dangling link" and situation in ("signal", "unreadable input", "full disk"):
        return "GNU sort creates the file before reading; here nothing is created"
    return None


def compare_with_gnu(kind, situation, ours, gnu):
    faults = []
    if gnu_differs(kind, situation):
        return faults
    if ours.status != gnu.status:
        faults.append(f"status {ours.status}, GNU sort's {gnu.status}")
    mine = ours.after["contents"] if isinstance(ours.after, dict) else ours.after
    theirs = gnu.after["contents"] if isinstance(gnu.after, dict) else gnu.after
    if mine != theirs or ours.fifo_bytes != gnu.fifo_bytes:
        faults.append("contents differ from GNU sort's")
    return faults


# The system's own names that the cases give as targets: a faulty build that renamed a file over one
# of them, as root, would break them for every program on the machine. They are checked after each
# case and mended at once.
SYSTEM_NAMES = {
    "/dev/stdout": lambda: os.symlink("/proc/self/fd/1", "/dev/stdout"),
    "/dev/null": lambda: make_device("/dev/null", 3),
    "/dev/full": lambda: make_device("/dev/full", 7),
}


def make_device(path, minor):
    os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, minor))
    os.chmod(path, 0o666)   # past the umask


def intact(path):
    status = os.lstat(path)
    if path == "/dev/stdout":
        return stat.S_ISLNK(status.st_mode) and os.readlink(path) == "/proc/self/fd/1"
    return stat.S_ISCHR(status.st_mode)


def mend_system_names():
    broken = []
    for path, make in SYSTEM_NAMES.items():
        if not intact(path):
            broken.append(path)
            if ROOT:
                os.unlink(path)
                make()
    return [f"{path} was replaced (mended)" for path in broken]


def fill_standard_descriptors():
    """A runner may start the test with standard input closed: a target's descriptor would then be 0,
    which the child's own standard input would replace."""
    for fd in (0, 1, 2):
        try:
            os.fstat(fd)
        except OSError:
            os.open("/dev/null", os.O_RDWR)


def run_case(program, kind, situation, base):
    """Runs one case with both programs; returns its line of the table, and whether it failed, or
    None when it was skipped."""
    if kind.needs:
        return f"-- {kind.name} / {situation}: skipped, {kind.needs}", None
    outcomes = []
    damage = []
    for command in ([program, "sort"], [GNU_SORT]):
        folder = tempfile.mkdtemp(dir=base)
        outcomes.append(run_once(command, kind, situation, folder))
        damage += mend_system_names()
    ours, gnu = outcomes
    if isinstance(ours, str):
        return f"-- {kind.name} / {situation}: skipped, {ours}", None
    faults = faults_of(kind, situation, ours) + compare_with_gnu(kind, situation, ours, gnu) + damage
    note = f" ({gnu_differs(kind, situation)})" if gnu_differs(kind, situation) else ""
    line = f"{'!!' if faults else 'ok'} {kind.name} / {situation}{note}"
    return line + "".join("\n     " + fault for fault in faults), bool(faults)


def main():
    fill_standard_descriptors()
    program = os.path.abspath(sys.argv[1])
    sanitized = len(sys.argv) > 2 and sys.argv[2] == "ON"
    base = tempfile.mkdtemp(prefix="ombrelis-output-targets-")
    os.chmod(base, 0o755)
    outcomes = []
    started = time.monotonic()
    try:
        for kind in kinds():
            for situation in kind.situations or SITUATIONS:
                line, failed = run_case(program, kind, situation, base)
                print(line, flush=True)
                outcomes.append(failed)
    finally:
        for root, folders, _ in os.walk(base):
            for name in folders:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(base)
    failures = outcomes.count(True)
    build = " (sanitized build)" if sanitized else ""
    print(f"{failures} failing, {outcomes.count(None)} skipped, {time.monotonic() - started:.1f} s{build}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
