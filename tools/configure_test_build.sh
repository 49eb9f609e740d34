#!/usr/bin/env bash
# Configures the one build that the tests, the benchmarks and the fuzz targets share: Debug
# under clang, with AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer's coverage
# instrumentation of the engine and warnings as errors. Optimised a little: the sanitized
# programs run four times as fast as unoptimised, for a sixth more compile time. The engine is
# a shared library here, so the sixty programs linked against it stay small. A build folder
# made by another compiler is made afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD_DIR}
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DTARNOK_SANITIZE=ON \
  -DTARNOK_FUZZ=ON -DTARNOK_WERROR=ON -DTARNOK_SHARED_ENGINE=ON >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
