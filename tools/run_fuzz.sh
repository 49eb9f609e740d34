#!/usr/bin/env bash
# Runs the fuzz targets of the test build (tools/configure_test_build.sh: clang, the engine
# instrumented for coverage), as many at once as there are cores, sharing one time budget:
# TARNOK_FUZZ_BUDGET seconds of fuzzing in all (default 360), split evenly; TARNOK_FUZZ_SECONDS,
# when set, gives each target that long instead. Each target starts from its seeds in fuzz/seeds/<target>/ and the inputs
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
echo "fuzzing ${#sources[@]} targets for ${seconds}s each, $(nproc) at once"

# The value of one of libFuzzer's final "stat::" lines in a log.
stat() { sed -n "s/^stat::$2: *//p" "$1" | tail -n 1; }

# Fuzzes one target; its summary line goes to $build/fuzz-logs/NAME.line, its status to .status.
fuzz_one() {
  local source=$1 name corpus log seeds dir status=0
  name=$(basename "$source" .cpp)
  corpus="$build/corpus/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus"
  seeds=()
  for dir in "fuzz/seeds/$name" "fuzz/found/$name"; do
    if [ -d "$dir" ]; then seeds+=("$dir"); fi
  done
  # Standard output is closed: only the engine writes there; reports go to standard error.
  "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -close_fd_mask=1 \
    -artifact_prefix="$build/fuzz-logs/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$name: FAILED (exit $status); its log:" >"$build/fuzz-logs/$name.line"
    cat "$log" >>"$build/fuzz-logs/$name.line"
  else
    echo "$name: ${seconds}s, $(stat "$log" number_of_executed_units) runs," \
      "$(stat "$log" average_exec_per_sec)/s, $(find "$corpus" -type f | wc -l) corpus files" \
      >"$build/fuzz-logs/$name.line"
  fi
  echo "$status" >"$build/fuzz-logs/$name.status"
}

mkdir -p "$build/fuzz-logs"
jobs_at_once=$(nproc)
for source in "${sources[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs_at_once)); do wait -n || true; done
  fuzz_one "$source" &
done
wait

failed=0
for source in "${sources[@]}"; do
  name=$(basename "$source" .cpp)
  cat "$build/fuzz-logs/$name.line"
  [ "$(cat "$build/fuzz-logs/$name.status")" = 0 ] || failed=1
done
echo "-- fuzz: $SECONDS s"
exit "$failed"
