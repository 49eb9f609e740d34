#!/usr/bin/env bash
# Under a virtual X server of its own, a window run shows in its window the frame that a
# headless run with the same input file dumps for the same retraces, and prints the same
# world hashes. Skipped (status 77) only when the X server cannot start.
#   window_picture.sh TARNOK CHECKS INPUT WORK [HELD_FRAME FRAMES STATUS]
# The held frame is a retrace the picture stays on (by default one while the input file holds
# the cover open); both runs of FRAMES frames (0: to the game's end) must end with STATUS
# (default 0). A run that never loads its level (STATUS 1) prints no world hash.
set -u
tarnok=$1 checks=$2 input=$3 work=$4/window-picture
held_frame=${5:-frame_000240.png}
frames=${6:-0}
expected_status=${7:-0}
rm -rf "$work" && mkdir -p "$work"

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: no virtual X server (Debian's xvfb is not installed)"
  exit 77
fi
command -v xwd >/dev/null || { echo "FAIL: xwd (Debian's x11-apps) is not installed"; exit 1; }
# The server writes its display number into the pipe once it accepts clients; reading it
# waits for that, or for the server to end without one. It must not reset when its last client
# goes: the screenshots come and go while the game connects.
xvfb=""
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
start_server() {
  rm -f "$work/display" && mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  display=""
  read -r display <"$work/display" || true
  if [ -z "$display" ]; then
    echo "SKIP: the virtual X server did not start:"
    cat "$work/xvfb.log"
    exit 77
  fi
  export DISPLAY=":$display"
}
start_server
export LSAN_OPTIONS="suppressions=$(dirname "$0")/window_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

"$tarnok" --frames "$frames" --input "$input" --dump-frames "$work/headless" --dump-every 120 \
  >"$work/headless.out"
if [ $? -ne "$expected_status" ]; then
  echo "FAIL: the headless run failed:"; cat "$work/headless.out"; exit 1
fi
[ -f "$work/headless/$held_frame" ] || { echo "FAIL: the headless run dumped no $held_frame"; exit 1; }

run_window() {
  SDL_AUDIODRIVER=dummy "$tarnok" --window --frames "$frames" --input "$input" >"$work/window.out" \
    2>"$work/window.err" &
  game=$!
  shown=0
  while kill -0 "$game" 2>/dev/null; do
    if xwd -name Tarnok -out "$work/shot.xwd" 2>/dev/null &&
       "$checks" picture "$work/shot.xwd" "$work/headless/$held_frame" >"$work/check.out"; then
      shown=1
      break
    fi
  done
  wait "$game"
  status=$?
}
run_window
# A server that stopped taking clients on a crowded host is the host's fault, not the game's:
# one more try on a fresh server.
if [ "$status" -ne "$expected_status" ] && grep -q "cannot open the window" "$work/window.err"; then
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  start_server
  run_window
fi
if [ "$status" -ne "$expected_status" ]; then
  echo "FAIL: the window run ended with status $status:"; cat "$work/window.out" "$work/window.err"; exit 1
fi
if [ "$shown" -ne 1 ]; then
  echo "FAIL: no screenshot of the window showed the headless run's $held_frame; the last check said:"
  cat "$work/check.out"
  echo "the window run printed:"
  cat "$work/window.out" "$work/window.err"
  exit 1
fi
grep -o 'world [0-9a-f]*' "$work/headless.out" >"$work/headless.hashes"
grep -o 'world [0-9a-f]*' "$work/window.out" >"$work/window.hashes"
if { [ "$expected_status" -eq 0 ] && [ ! -s "$work/headless.hashes" ]; } || ! cmp -s "$work/headless.hashes" "$work/window.hashes"; then
  echo "FAIL: the window run's world hashes are not the headless run's:"
  diff "$work/headless.hashes" "$work/window.hashes"
  exit 1
fi
cat "$work/check.out"
rm -rf "$work"
