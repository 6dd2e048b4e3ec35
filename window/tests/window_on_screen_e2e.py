#!/usr/bin/env python3
"""Starts the real window on an X display at a scale factor, with or without a window manager, and
checks that the whole window, its frame included, can be seen: where it fits at its place (154, 312
at 96 dpi) it opens there with its 1002 x 509 client area; where only its place is wrong it keeps its
size and moves just far enough; where it is larger than the screen it takes the screen's size along
that side.

Usage: xvfb-run -a -s "-screen 0 1366x768x24 -noreset" window_on_screen_e2e.py PROGRAM SCALE
[WINDOW_MANAGER], or on any X display that the test may take over, named by DISPLAY. Exits with 77
(skipped) when there is no display, or xdotool, xprop, xwininfo, xauth, dbus-daemon or the window
manager is missing."""

import os
import shutil
import subprocess
import sys

from ombrelis_e2e import SKIPPED, ask_to_close, find_window, run, start_session_bus, stop, wait_for

PLACE = (154, 312)
CLIENT = (1002, 509)


def frame_extents(display, window):
    """The window manager's frame around the window: left, right, top, bottom."""
    shown = run(display, "xprop", "-id", window, "_NET_FRAME_EXTENTS")
    if "=" not in shown:
        return None
    return tuple(int(value) for value in shown.split("=", 1)[1].split(","))


def geometry(display, *window):
    """A window's place on the screen and its size, as xwininfo tells them (xdotool counts the frame
    of a reparenting window manager twice); the root window's when none is named."""
    fields = {}
    for line in run(display, "xwininfo", *(["-id", window[0]] if window else ["-root"])).splitlines():
        if ":" in line:
            name, value = line.split(":", 1)
            fields[name.strip()] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]), int(fields["Width"]),
            int(fields["Height"]))


def expected_span(place, length, screen_length):
    """Where one side of the frame should be: kept where it fits, moved back inside, or cut."""
    length = min(length, screen_length)
    return min(max(place, 0), screen_length - length), length


def check(display, bus_address, program_file, scale, window_manager):
    _, _, width, height = geometry(display)
    environment = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus_address)
    manager = None
    if window_manager:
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
            wait_for("the window's frame", lambda: frame_extents(display, window)) if manager else (0, 0, 0, 0))
        want_x = expected_span(PLACE[0] * scale, CLIENT[0] * scale + left_edge + right_edge, width)
        want_y = expected_span(PLACE[1] * scale, CLIENT[1] * scale + top_edge + bottom_edge, height)

        def frame():
            x, y, w, h = geometry(display, window)
            return (x - left_edge, w + left_edge + right_edge), (y - top_edge, h + top_edge + bottom_edge)

        try:
            wait_for("the window's place", lambda: frame() == (want_x, want_y), timeout=10)
            verdict = "as expected"
        except TimeoutError:
            verdict = "WRONG"
        (x, w), (y, h) = frame()
        print(f"{width}x{height} at scale {scale}{' under ' + window_manager if manager else ''}: frame {x},{y} "
              f"{w}x{h}, expected {want_x[0]},{want_y[0]} {want_x[1]}x{want_y[1]}: {verdict}")
        ask_to_close(display, window)
        program.wait(timeout=30)
        return verdict != "WRONG"
    finally:
        stop(program)
        if manager:
            stop(manager)


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    program_file, scale = sys.argv[1], int(sys.argv[2])
    window_manager = sys.argv[3] if len(sys.argv) == 4 else None
    display = os.environ.get("DISPLAY", "")
    tools = ["xdotool", "xprop", "xwininfo", "xauth", "dbus-daemon"] + ([window_manager] if window_manager else [])
    if not display or not all(shutil.which(tool) for tool in tools):
        print(f"no display, or one of {', '.join(tools)} is missing: skipped")
        return SKIPPED
    bus, bus_address = start_session_bus()
    try:
        return 0 if check(display, bus_address, program_file, scale, window_manager) else 1
    finally:
        stop(bus)


if __name__ == "__main__":
    sys.exit(main())
