#!/usr/bin/env bash
# Measures the window in the release build: listing a million strings until painted, and the peak
# memory of one whole Ombrelis command at 1,000,000 x 250 with the listing ticked. Runs on Qt's
# offscreen platform, and on a virtual X display too when xvfb-run is there.
# Usage: scripts/measure-window.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/release}/bin/bench_window

# Both measurements, each run by the command given (none on the offscreen platform).
measure() {
  "$@" "$bench" listing 1000000 5 2>/dev/null
  "$@" "$bench" command 1000000 250 2>/dev/null
}

echo "== offscreen platform"
QT_QPA_PLATFORM=offscreen measure

if command -v xvfb-run >/dev/null; then
  echo "== X11 on Xvfb"
  QT_QPA_PLATFORM=xcb measure xvfb-run --auto-servernum "--server-args=-screen 0 1280x1024x24 -noreset"
fi
