#!/usr/bin/env bash
# Sets everything up and runs every test: the release build, then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (the workflows of CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
for workflow in release sanitize; do
  cmake --workflow --preset "$workflow"
done
