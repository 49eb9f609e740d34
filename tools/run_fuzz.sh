#!/usr/bin/env bash
# Runs the fuzz targets of the test build (tools/configure_test_build.sh: clang, the engine
# instrumented for coverage) one after another, sharing one time budget: TARNOK_FUZZ_BUDGET
# seconds in all (default 360), split evenly; TARNOK_FUZZ_SECONDS, when set, gives each target
# that long instead. Each target starts from its seeds in fuzz/seeds/<target>/ and the inputs
# that once found a fault in fuzz/found/<target>/, and prints one line; libFuzzer's own output
# goes to a log per target, printed whole when the target fails.
# Any crash, leak, hang or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
ls fuzz/fuzz_*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
build=${TARNOK_TEST_BUILD:-build-test}
if [ ! -f "$build/build.ninja" ]; then
  bash tools/install_deps.sh tests
  bash tools/configure_test_build.sh "$build"
fi
cmake --build "$build" --target fuzz_targets >"$build/fuzz-build.log" 2>&1 || { cat "$build/fuzz-build.log"; exit 1; }

sources=(fuzz/fuzz_*.cpp)
budget=${TARNOK_FUZZ_BUDGET:-360}
seconds=${TARNOK_FUZZ_SECONDS:-$((budget / ${#sources[@]}))}
((seconds >= 1)) || seconds=1
echo "fuzzing ${#sources[@]} targets for ${seconds}s each"

# The value of one of libFuzzer's final "stat::" lines in a log.
stat() { sed -n "s/^stat::$2: *//p" "$1" | tail -n 1; }

failed=0
for source in "${sources[@]}"; do
  name=$(basename "$source" .cpp)
  corpus="$build/corpus/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$(dirname "$log")"
  seeds=()
  for dir in "fuzz/seeds/$name" "fuzz/found/$name"; do
    if [ -d "$dir" ]; then seeds+=("$dir"); fi
  done
  status=0
  # Standard output is closed: only the engine writes there; reports go to standard error.
  "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -close_fd_mask=1 \
    -artifact_prefix="$build/fuzz-logs/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$name: FAILED (exit $status); its log:"
    cat "$log"
    failed=1
    continue
  fi
  echo "$name: ${seconds}s, $(stat "$log" number_of_executed_units) runs," \
    "$(stat "$log" average_exec_per_sec)/s, $(find "$corpus" -type f | wc -l) corpus files"
done
echo "-- fuzz: $SECONDS s"
exit "$failed"
