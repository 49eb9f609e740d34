#!/usr/bin/env bash
# Installs what the tests need, builds every test, benchmark and fuzz target in the one test
# build (tools/configure_test_build.sh: clang, sanitizers, warnings as errors) and runs the
# tests, each test binary whole with its cases shuffled. Then builds the program and the unit
# tests with g++, optimised and with warnings as errors, runs the unit tests and the level runs
# (a fault that one compiler's code or allocator hides shows under the other, and code that
# leans on an order the language leaves open plays the levels to other hashes and frames) and
# plays the sample level with it. Building the tests twice costs a 2-core machine about a
# quarter of an hour, so below 6 cores the g++ stage builds and plays the program only;
# TARNOK_GCC_TESTS=ON or OFF decides instead. Each stage ends with a line giving its time.
set -euo pipefail
cd "$(dirname "$0")/.."
stage() { echo "-- $1: $((SECONDS - stage_start)) s"; stage_start=$SECONDS; }
stage_start=$SECONDS
bash tools/install_deps.sh tests

build=${TARNOK_TEST_BUILD:-build-test}
bash tools/configure_test_build.sh "$build"
stage "configure"
cmake --build "$build"
stage "build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
stage "tests"

gcc_build=${TARNOK_GCC_BUILD:-build-gcc}
gcc_tests=${TARNOK_GCC_TESTS:-$(if (($(nproc) >= 6)); then echo ON; else echo OFF; fi)}
CC=gcc CXX=g++ cmake -S . -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 \
  -DTARNOK_TESTS="$gcc_tests" -DTARNOK_BENCH=OFF -DTARNOK_WERROR=ON >/dev/null
cmake --build "$gcc_build"
if [[ $gcc_tests == ON ]]; then
  ctest --test-dir "$gcc_build" -R '^(test_|tarnok_)' --output-on-failure -j "$(nproc)"
fi
"$gcc_build/tarnok" --disc "$gcc_build/discs/sample" --frames 120 --input tests/boot/answer_card_check.txt \
  >"$gcc_build/sample.out" 2>&1 ||
  { cat "$gcc_build/sample.out"; exit 1; }
grep -q "level was running; 0 errors, 0 warnings reported" "$gcc_build/sample.out" ||
  { echo "the g++ build's sample run reported a fault:"; cat "$gcc_build/sample.out"; exit 1; }
stage "g++ build, unit tests and sample run"
