#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time; any crash or
# sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
ls fuzz/fuzz_*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
build=${TARNOK_FUZZ_BUILD:-build-fuzz}
seconds=${TARNOK_FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNOK_SANITIZE=ON \
  -DTARNOK_FUZZ=ON -DTARNOK_TESTS=OFF -DTARNOK_BENCH=OFF
cmake --build "$build"
for source in fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "fuzzing $name for ${seconds}s"
  "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=0 "$corpus" $seeds
done
