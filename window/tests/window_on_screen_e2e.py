#!/usr/bin/env python3
"""Starts the real window on virtual X screens of common sizes, at scale factors 1 and 2, with no
window manager and under one, and checks that the whole window, its frame included, can be seen:
where it fits at its place (154, 312 at 96 dpi) it opens there with its 1002 x 509 client area;
where only its place is wrong it keeps its size; where it is larger than the screen it takes the
screen's size along that side.

Usage: window_on_screen_e2e.py PROGRAM WINDOW_MANAGER. Exits with 77 (skipped) when Xvfb, xdotool,
xprop, xwininfo, dbus-daemon or the window manager is missing."""

import os
import shutil
import subprocess
import sys

from ombrelis_e2e import (SKIPPED, ask_to_close, find_window, run, start_display, start_session_bus, stop,
                          wait_for)

PLACE = (154, 312)
CLIENT = (1002, 509)
# Screen, scale factor, whether a window manager frames the window. The window manager takes over a
# window as large as the screen, so the framed cases are those where the window keeps its size.
CASES = [
    ("1366x768", 1, False), ("1280x720", 1, False), ("1920x1080", 1, False),
    ("1366x768", 2, False), ("1280x720", 2, False), ("1920x1080", 2, False),
    ("1366x768", 1, True), ("1280x720", 1, True), ("1920x1080", 1, True),
]


def frame_extents(display, window):
    """The window manager's frame around the window: left, right, top, bottom."""
    shown = run(display, "xprop", "-id", window, "_NET_FRAME_EXTENTS")
    if "=" not in shown:
        return None
    return tuple(int(value) for value in shown.split("=", 1)[1].split(","))


def client_geometry(display, window):
    """The client area's place on the screen and its size, as xwininfo tells them (xdotool counts the
    frame of a reparenting window manager twice)."""
    fields = {}
    for line in run(display, "xwininfo", "-id", window).splitlines():
        if ":" in line:
            name, value = line.split(":", 1)
            fields[name.strip()] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]), int(fields["Width"]),
            int(fields["Height"]))


def expected_span(place, length, screen_length):
    """Where one side of the frame should be: kept where it fits, moved back inside, or cut."""
    length = min(length, screen_length)
    return min(max(place, 0), screen_length - length), length


def check(case, display, bus_address, program_file, window_manager):
    screen, scale, framed = case
    width, height = (int(side) for side in screen.split("x"))
    environment = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus_address)
    manager = None
    if framed:
        manager = subprocess.Popen([window_manager], env=environment, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        # As in a desktop session, the window manager runs before the program starts.
        wait_for("the window manager",
                 lambda: "window id" in run(display, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
    program = subprocess.Popen([program_file], env=dict(environment, QT_QPA_PLATFORM="xcb",
                                                        QT_SCALE_FACTOR=str(scale)))
    try:
        window = wait_for("the main window", lambda: find_window(display, "^Tri de cha"))
        left_edge, right_edge, top_edge, bottom_edge = (
            wait_for("the window's frame", lambda: frame_extents(display, window)) if framed else (0, 0, 0, 0))
        want_x = expected_span(PLACE[0] * scale, CLIENT[0] * scale + left_edge + right_edge, width)
        want_y = expected_span(PLACE[1] * scale, CLIENT[1] * scale + top_edge + bottom_edge, height)

        def frame():
            x, y, w, h = client_geometry(display, window)
            return (x - left_edge, w + left_edge + right_edge), (y - top_edge, h + top_edge + bottom_edge)

        try:
            wait_for("the window's place", lambda: frame() == (want_x, want_y), timeout=10)
            verdict = "ok"
        except TimeoutError:
            verdict = "WRONG"
        (x, w), (y, h) = frame()
        print(f"{screen} at scale {scale}{' framed' if framed else ''}: frame {x},{y} {w}x{h}, "
              f"expected {want_x[0]},{want_y[0]} {want_x[1]}x{want_y[1]}: {verdict}")
        ask_to_close(display, window)
        program.wait(timeout=30)
        return verdict == "ok"
    finally:
        stop(program)
        if manager:
            stop(manager)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program_file, window_manager = sys.argv[1:]
    tools = ["Xvfb", "xdotool", "xprop", "xwininfo", "dbus-daemon", window_manager]
    if not all(shutil.which(tool) for tool in tools):
        print(f"one of {', '.join(tools)} is missing: skipped")
        return SKIPPED
    failures = 0
    for case in CASES:
        xvfb, display, announcement = start_display(case[0])
        bus, bus_address = start_session_bus()
        try:
            failures += not check(case, display, bus_address, program_file, window_manager)
        finally:
            stop(bus)
            xvfb.terminate()
            xvfb.wait()
            os.close(announcement)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
