#!/usr/bin/env bash
# Sets everything up, builds the release programs and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build build/release --parallel "$(nproc)" --target Ombrelis ombrelis-cli
exec build/release/bin/Ombrelis
