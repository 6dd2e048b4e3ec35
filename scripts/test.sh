#!/usr/bin/env bash
# Sets everything up and runs every test: the release build; the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer; the tests of the runtime layer and the random data
# built with the random generator's portable vector code, as targets without SSE2 build it; every fuzz
# target for a bounded time (OMBRELIS_FUZZ_SECONDS each, 10 unless set); and the tests of the
# parallel code under ThreadSanitizer (the workflows of CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
for workflow in release sanitize portable; do
  cmake --workflow --preset "$workflow"
done
cmake --preset fuzz -DOMBRELIS_FUZZ_SECONDS="${OMBRELIS_FUZZ_SECONDS:-10}"
cmake --build --preset fuzz
ctest --preset fuzz
cmake --workflow --preset tsan
