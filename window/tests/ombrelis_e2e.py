#!/usr/bin/env python3
"""Runs the real window on a virtual X display as a user would: checks that the window carries its
icon, clicks the Ombrelis button, presses Enter in the confirmation box, reads the result line from
the real clipboard while the window still runs, then closes the window and expects the program to
end with exit code 0. With a clipboard manager, started on the display before the window, the result
line must stay on the clipboard after the window has ended.

Usage: xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ombrelis_e2e.py PROGRAM [CLIPBOARD_MANAGER], or
on any X display that the test may take over, named by DISPLAY. Exits with 77 (skipped) when there is
no display, or xdotool, xclip, xprop, xauth, dbus-daemon or the clipboard manager is missing."""

import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
EXPECTED_LINE = re.compile(
    r"^200 x 250 caractères = 50000 triés par Ombrelis en [0-9]+ ms \(Hors affichage du résultat\)$")
# The first button's centre, in the window's client area.
BUTTON_CENTRE = (12 + 126, 160 + 10)
# Generous, for a loaded machine and the sanitizer build; each wait polls and ends as soon as it can.
TIMEOUT = 30.0


def wait_for(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = probe()
        if result:
            return result
        time.sleep(0.05)
    raise TimeoutError(f"gave up waiting for {what}")


def run(display, *command):
    result = subprocess.run(command, env=dict(os.environ, DISPLAY=display), capture_output=True,
                            text=True, timeout=TIMEOUT)
    return result.stdout.strip() if result.returncode == 0 else ""


def find_window(display, title_pattern):
    found = run(display, "xdotool", "search", "--onlyvisible", "--name", title_pattern)
    return found.split()[0] if found else ""


def window_origin(display, window):
    fields = dict(line.split("=", 1) for line in run(display, "xdotool", "getwindowgeometry", "--shell",
                                                      window).splitlines())
    return int(fields["X"]), int(fields["Y"])


def carries_an_icon(display, window):
    """The window's _NET_WM_ICON, which task bars and window lists show."""
    return run(display, "xprop", "-id", window, "_NET_WM_ICON").startswith("_NET_WM_ICON(CARDINAL) = ")


def authorization(display):
    """The protocol name and the cookie that the display's authority file holds for it, if any."""
    entry = run(display, "xauth", "list", display).split()
    if len(entry) < 3:
        return b"", b""
    return entry[1].encode(), bytes.fromhex(entry[2])


def padded(data):
    return data + b"\0" * (-len(data) % 4)


def connect_x11(display):
    """A raw connection to the X server, past its set-up, authorized as the display's other clients."""
    name, cookie = authorization(display)
    x11 = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    x11.connect(f"/tmp/.X11-unix/X{display.lstrip(':').split('.')[0]}")
    x11.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, len(name), len(cookie)) + padded(name) + padded(cookie))
    header = receive(x11, 8)
    if header[0] != 1:
        raise RuntimeError("X server refused the connection")
    receive(x11, struct.unpack_from("<H", header, 6)[0] * 4)
    return x11


def clipboard_manager_runs(display):
    """Whether a program owns the CLIPBOARD_MANAGER selection, as a clipboard manager does once it is
    ready to take the clipboards of programs that end."""
    with connect_x11(display) as x11:
        manager = intern_atom(x11, b"CLIPBOARD_MANAGER")
        x11.sendall(struct.pack("<BxHI", 23, 2, manager))  # GetSelectionOwner
        reply = receive(x11, 32)
        return reply[0] == 1 and struct.unpack_from("<I", reply, 8)[0] != 0


def ask_to_close(display, window):
    """Sends the window the WM_DELETE_WINDOW message that a window manager's close button sends."""
    with connect_x11(display) as x11:
        protocols = intern_atom(x11, b"WM_PROTOCOLS")
        delete_window = intern_atom(x11, b"WM_DELETE_WINDOW")
        event = struct.pack("<BBHII5I", 33, 32, 0, int(window), protocols, delete_window, 0, 0, 0, 0)
        x11.sendall(struct.pack("<BBHII", 25, 0, 11, int(window), 0) + event)
        intern_atom(x11, b"WM_PROTOCOLS")  # a round trip, so that the message has been delivered


def intern_atom(x11, name):
    x11.sendall(struct.pack("<BBHH2x", 16, 0, 2 + len(padded(name)) // 4, len(name)) + padded(name))
    reply = receive(x11, 32)
    if reply[0] != 1:
        raise RuntimeError(f"X server error {reply[1]} on InternAtom")
    return struct.unpack_from("<I", reply, 8)[0]


def receive(x11, size):
    data = b""
    while len(data) < size:
        chunk = x11.recv(size - len(data))
        if not chunk:
            raise RuntimeError("X server closed the connection")
        data += chunk
    return data


def run_command_and_read_clipboard(display, program):
    window = wait_for("the main window", lambda: find_window(display, "^Tri de cha"))
    if not carries_an_icon(display, window):
        raise AssertionError("the window carries no icon (_NET_WM_ICON)")
    left, top = window_origin(display, window)
    run(display, "xdotool", "mousemove", "--sync", str(left + BUTTON_CENTRE[0]), str(top + BUTTON_CENTRE[1]),
        "click", "1")
    box = wait_for("the confirmation box", lambda: find_window(display, "^Ombrelis$"))
    run(display, "xdotool", "windowfocus", "--sync", box)
    run(display, "xdotool", "key", "Return")
    def clipboard():
        return run(display, "xclip", "-o", "-selection", "clipboard")

    try:
        line = wait_for("the result line on the clipboard", lambda: EXPECTED_LINE.match(clipboard()))
    except TimeoutError:
        raise AssertionError(f"the clipboard holds {clipboard()!r}, not the result line") from None
    if program.poll() is not None:
        raise RuntimeError("the window ended before its clipboard was read")
    ask_to_close(display, window)
    return line.group(0)


# A session bus that starts no services of its own: what it would start would outlive the test.
BUS_CONFIGURATION = """<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_session_bus():
    """A private session bus and its address. The window and a clipboard manager look for one; without
    it each would start its own, which would outlive the test."""
    with tempfile.NamedTemporaryFile("w", suffix=".conf", delete=False) as configuration:
        configuration.write(BUS_CONFIGURATION)
    bus = subprocess.Popen(["dbus-daemon", f"--config-file={configuration.name}", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    os.unlink(configuration.name)
    return bus, address


def start_clipboard_manager(display, command, bus_address):
    """The manager, without the accessibility bus and with its settings kept in memory."""
    environment = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus_address, NO_AT_BRIDGE="1",
                       GSETTINGS_BACKEND="memory")
    manager = subprocess.Popen([command], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for("the clipboard manager", lambda: clipboard_manager_runs(display))
    except TimeoutError:
        stop(manager)
        raise
    return manager


def stop(process):
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_window(display, bus_address, program_file, clipboard_manager):
    """The window's command, then the clipboard after the window's end when a manager keeps it."""
    environment = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus_address, QT_QPA_PLATFORM="xcb")
    with tempfile.TemporaryFile("w+") as errors:
        program = subprocess.Popen([program_file], env=environment, stderr=errors)
        try:
            line = run_command_and_read_clipboard(display, program)
            asked_to_close = time.monotonic()
            exit_code = program.wait(timeout=TIMEOUT)
            print(f"ended {time.monotonic() - asked_to_close:.1f} s after being asked to close")
        finally:
            if program.poll() is None:
                program.kill()
            program.wait()
        errors.seek(0)
        said = errors.read()
    sys.stderr.write(said)
    print(f"clipboard: {line}")
    if clipboard_manager:
        # Qt waits for the manager's answer at exit and says so when none came.
        if "clipboard manager" in said:
            raise AssertionError(f"{clipboard_manager} did not take the clipboard when the window ended")
        kept = run(display, "xclip", "-o", "-selection", "clipboard")
        if kept != line:
            raise AssertionError(f"after the window's end the clipboard holds {kept!r}, not the result line")
        print(f"clipboard after the end, kept by {clipboard_manager}: {kept}")
    return exit_code


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    clipboard_manager = sys.argv[2] if len(sys.argv) == 3 else None
    display = os.environ.get("DISPLAY", "")
    if not display:
        print("no X display (xvfb-run gives one): skipped")
        return SKIPPED
    tools = ["xdotool", "xclip", "xprop", "xauth", "dbus-daemon"] + ([clipboard_manager] if clipboard_manager else [])
    if not all(shutil.which(tool) for tool in tools):
        print(f"one of {', '.join(tools)} is missing: skipped")
        return SKIPPED
    started = time.monotonic()
    bus, bus_address = start_session_bus()
    manager = None
    try:
        if clipboard_manager:
            manager = start_clipboard_manager(display, clipboard_manager, bus_address)
        exit_code = run_window(display, bus_address, sys.argv[1], clipboard_manager)
    finally:
        if manager:
            stop(manager)
        stop(bus)
    print(f"exit code {exit_code}, {time.monotonic() - started:.1f} s")
    return 0 if exit_code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
