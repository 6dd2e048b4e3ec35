#!/usr/bin/env bash
# Starts the window natively on Wayland, in a headless compositor, and checks that it runs: Qt's
# Wayland plug-in is there and the window opens on it. Exits with 77 (skipped) without weston.
# Usage: check-wayland.sh PROGRAM
set -uo pipefail
program=$1
command -v weston >/dev/null || { echo "weston is missing: skipped"; exit 77; }
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
said=$XDG_RUNTIME_DIR/said
socket=wayland-ombrelis-test
# The kiosk shell and no input method: weston then starts no helper programs of its own.
printf '[input-method]\npath=\n' >"$XDG_RUNTIME_DIR/weston.ini"
weston --backend=headless-backend.so --shell=kiosk-shell.so --config="$XDG_RUNTIME_DIR/weston.ini" \
  --socket="$socket" --idle-time=0 >/dev/null 2>&1 &
compositor=$!
finish() {
  [ -n "${window:-}" ] && kill "$window" 2>/dev/null && wait "$window" 2>/dev/null
  kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null
  rm -rf "$XDG_RUNTIME_DIR"
}
trap finish EXIT
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { echo "weston did not start"; exit 1; }

# The window runs its event loop until it is closed: still running after two seconds, it has
# started; a missing plug-in or a refused connection ends it at once.
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$program" 2>"$said" &
window=$!
sleep 2
if ! kill -0 "$window" 2>/dev/null; then
  echo "the window did not start on Wayland:"
  cat "$said"
  exit 1
fi
if grep -qi 'wayland' "$said"; then
  echo "the window complained about Wayland:"
  cat "$said"
  exit 1
fi
echo "the window runs natively on Wayland"
