#!/usr/bin/env bash
# Builds every test in a Debug build under AddressSanitizer and UndefinedBehaviorSanitizer
# with warnings as errors, and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TARNOK_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNOK_SANITIZE=ON -DTARNOK_WERROR=ON
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
