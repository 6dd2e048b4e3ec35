#!/usr/bin/env bash
# Measures the window in the release build: listing a million strings until painted, and the peak
# memory of one whole Ombrelis command at 1,000,000 x 250 with the listing ticked. Runs on Qt's
# offscreen platform, and on a virtual X display too when Xvfb is there.
# Usage: scripts/measure-window.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/release}/bin/bench_window

measure() {
  "$bench" listing 1000000 5 2>/dev/null
  "$bench" command 1000000 250 2>/dev/null
}

echo "== offscreen platform"
QT_QPA_PLATFORM=offscreen measure

if command -v Xvfb >/dev/null; then
  echo "== X11 on Xvfb"
  display_number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_number" 2>/dev/null &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; wait; rm -f "$display_number"' EXIT
  for _ in $(seq 100); do [ -s "$display_number" ] && break; sleep 0.1; done
  DISPLAY=:$(cat "$display_number") QT_QPA_PLATFORM=xcb measure
fi
