#!/usr/bin/env bash
# A window run sends the mix to the audio device (the desktop library's disk driver, which
# writes what it plays to a file): the same samples, in the same order, as the WAV file the
# same run writes with --audio-out. No X server is needed: the window is the dummy one.
#   window_sound.sh TARNOK CHECKS INPUT WORK DISC
set -u
tarnok=$1 checks=$2 input=$3 work=$4/window-sound disc=$5
rm -rf "$work" && mkdir -p "$work"
if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw" \
     "$tarnok" --disc "$disc" --window --frames 120 --input "$input" --audio-out "$work/mix.wav" >"$work/run.out" 2>&1; then
  echo "FAIL: the window run failed:"; cat "$work/run.out"; exit 1
fi
"$checks" sound "$work/device.raw" "$work/mix.wav" || exit 1
rm -rf "$work"
