#!/usr/bin/env bash
# Takes the README's picture of the window: the real program on a virtual X display, after one
# Ombrelis command with the listing ticked. Usage: scripts/screenshot.sh [PROGRAM] [PICTURE]
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."
program=${1:-build/release/bin/Ombrelis}
picture=${2:-docs/window.png}

# The whole picture is taken on a virtual X display of its own.
if [ "${OMBRELIS_SCREENSHOT_DISPLAY:-}" != xvfb ]; then
  OMBRELIS_SCREENSHOT_DISPLAY=xvfb exec xvfb-run --auto-servernum \
    "--server-args=-screen 0 1280x1024x24 -noreset" "$self" "$program" "$picture"
fi
ombrelis=
trap 'kill $ombrelis 2>/dev/null; wait' EXIT

QT_QPA_PLATFORM=xcb "$program" 2>/dev/null &
ombrelis=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Tri de cha' | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# The listing box inside the panel, then the first button.
xdotool mousemove --sync $((X + 276 + 10 + 7)) $((Y + 4 + 8)) click 1
xdotool mousemove --sync $((X + 12 + 126)) $((Y + 160 + 10)) click 1
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Ombrelis$' | head -1)
xdotool windowfocus --sync "$box" key Return
timeout 10 sh -c 'until xclip -o -selection clipboard 2>/dev/null | grep -q " ms "; do sleep 0.1; done'
# Away from the buttons, so that none shows the mouse over it.
xdotool mousemove --sync $((X + 100)) $((Y + 400))
sleep 0.5
mkdir -p "$(dirname "$picture")"
import -window "$window" "$picture"
echo "$picture"
