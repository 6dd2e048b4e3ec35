#!/usr/bin/env bash
# Sets everything up and runs every test: the release build, then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the tests of the runtime layer and the random
# data built with the random generator's portable vector code, as targets without SSE2 build it (the
# workflows of CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
for workflow in release sanitize portable; do
  cmake --workflow --preset "$workflow"
done
