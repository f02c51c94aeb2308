#!/usr/bin/env bash
# The real game with its music, in a window on a virtual X server, its sound captured by SDL's
# disk audio driver: the capture is one of the given modules, byte for byte as xmtool renders
# it once the silence before playback is skipped; the scope on the left edge moves from frame to
# frame; a request to close (SIGTERM, which the game takes as its window's close) fades the
# music out in about three and a half seconds and ends the game with code 0; and the game
# reports no late blocks of its sound output.
#   --load SECONDS  the music plays that long while two busy processes (started and stopped
#                   here by their process ids) keep both cores loaded: still no late block, and
#                   the capture equals the render all that time
#   --stall MS      the game's output thread is held still that long, once, after a second of
#                   music: the game reports the late blocks, and the capture holds exactly that
#                   many blocks of silence (not a replayed lap) where the render went on, and
#                   then the render again from where it stopped
# When the capture differs, the check says where: the first differing byte as a time in the
# capture and in the render, both lengths, and the late blocks the game reported.
# Usage: game_music_xvfb.sh [--load SECONDS | --stall MS] <quorrbal> <xmtool>
#        <folder to run in, or - for an empty one> <module.xm>...   (run in an empty folder the
#        game plays its embedded theme; run where its tavoro.rar lies, one of the archive's
#        pieces). Exit 77: a tool is missing (skipped).
set -u
load_seconds=0
stall_ms=0
case "${1:-}" in
  --load) load_seconds=$2; shift 2 ;;
  --stall) stall_ms=$2; shift 2 ;;
esac
game=$(readlink -f "$1")
xmtool=$(readlink -f "$2")
run_in=$3
shift 3
modules=("$@")

for tool in Xvfb xdotool import convert cmp; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
[ "$run_in" = - ] && run_in=$work
. "$(dirname "$0")/../scripts/xvfb_session.sh"
game_pid=
busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  busy_pids=()
}
cleanup() {
  stop_busy
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

readonly frame_bytes=4 rate=44100 block_bytes=$((884 * 4))
bytes_per_second=$((rate * frame_bytes))
# seconds_at <byte offset>: the offset as a time, e.g. 2.345 s
seconds_at() { printf '%d.%03d s' $(($1 / bytes_per_second)) $(($1 % bytes_per_second * 1000 / bytes_per_second)); }

xvfb_start 800x600 || fail "the X server did not start"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw"
[ "$stall_ms" -gt 0 ] && export QUORRBAL_TEST_OUTPUT_STALL_MS=$stall_ms
if [ "$load_seconds" -gt 0 ]; then
  for _ in 1 2; do
    sh -c 'while :; do :; done' &
    busy_pids+=($!)
  done
fi
(cd "$run_in" && exec "$game" >"$work/game.log" 2>&1) &
game_pid=$!
for _ in $(seq 300); do
  window=$(xdotool search --name '^\[Quorrbal\]$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || { wait "$game_pid"; fail "the game ended with code $? before its window showed: $(cat "$work/game.log")"; }
  sleep 0.1
done
[ -n "$window" ] || fail "no game window after 30 s: $(cat "$work/game.log")"

# The scope: columns 1 to 56 of rows 30 to 245. Two frames a little apart must differ.
scope() { import -window "$window" -crop 56x216+1+30 +repage "$work/scope$1.ppm" 2>/dev/null; }
moved=
for attempt in $(seq 20); do
  scope a && sleep 0.15 && scope b || continue
  if ! cmp -s "$work/scopea.ppm" "$work/scopeb.ppm"; then moved=yes; break; fi
done
[ -n "$moved" ] || fail "the scope does not move"

# Waits until the capture holds that much music (and half a second more) before the close, so
# that the comparison below ends before the fade: SDL's disk driver plays slower than the clock,
# much slower when the disk is busy, so a fixed sleep may leave less music than compared.
first_sound() { cmp "$1" /dev/zero 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p'; }
music_captured() {
  local at
  at=$(first_sound "$work/capture.raw")
  [ -n "$at" ] && [ $(($(stat -c %s "$work/capture.raw") - at)) -ge $(($1 * bytes_per_second + bytes_per_second / 2)) ]
}
music_seconds=3
[ "$load_seconds" -gt 0 ] && music_seconds=$load_seconds
wait_for $((music_seconds * 15 + 50)) music_captured "$music_seconds" ||
  fail "the capture did not reach $music_seconds s of music in $((music_seconds * 3 + 10)) s: $(seconds_at "$(stat -c %s "$work/capture.raw")")"
stop_busy
started=$(date +%s%N)
kill -TERM "$game_pid"
wait "$game_pid"
code=$?
game_pid=
ended=$(date +%s%N)
[ "$code" = 0 ] || fail "exit code $code after the close request"
fade_ms=$(((ended - started) / 1000000))
[ "$fade_ms" -ge 3000 ] && [ "$fade_ms" -le 5000 ] || fail "the exit took $fade_ms ms, not about 3.5 s of fade"
late=$(sed -n 's/^quorrbal: \([0-9]*\) late blocks.*/\1/p' "$work/game.log")
late=${late:-0}

# >>the capture against the renders

# The capture against the tool's renders, each from its first sound on (SDL writes silence
# while the device is paused, before the ring plays).
# first_difference <skip in a> <skip in b> <bytes>: the 1-based byte where a and b first differ
# after the skips, or nothing when the bytes compared agree
first_difference() { cmp -i "$1:$2" -n "$3" "$work/capture.raw" "$work/render.raw" 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p'; }
capture_at=$(first_sound "$work/capture.raw")
[ -n "$capture_at" ] || fail "the capture is silent (the game reported $late late blocks)"
capture_bytes=$(stat -c %s "$work/capture.raw")
compare_bytes=$(((music_seconds - 1) * bytes_per_second))  # well before the close's fade
report=""

# The stall check: the render up to a block, exactly <late> blocks of silence, then the render
# again from that block on. $1: the ring's start in the capture, $2: the first difference.
stalled_as_it_should() {
  local start=$1 differ=$2 gap silence
  gap=$(((differ - 1) / block_bytes * block_bytes))  # the block where the silence begins, in the render
  silence=$((late * block_bytes))
  [ "$late" -gt 0 ] || { report="no late blocks reported"; return 1; }
  cmp -s -i "$((start + gap)):0" -n "$silence" "$work/capture.raw" /dev/zero ||
    { report="$late blocks from $(seconds_at "$gap") of the render are not silence (a replayed lap?)"; return 1; }
  [ -z "$(first_difference "$((start + gap + silence))" "$gap" "$bytes_per_second")" ] ||
    { report="after $late blocks of silence the capture does not go on with the render from $(seconds_at "$gap")"; return 1; }
  report="$late late blocks of silence at $(seconds_at "$gap") of the render, then the render again"
}

for module in "${modules[@]}"; do
  "$xmtool" --render --seconds $((music_seconds + 6)) --out "$work/render.wav" "$module" >/dev/null || fail "xmtool could not render $module"
  tail -c +45 "$work/render.wav" >"$work/render.raw"  # without the 44-byte WAV header
  render_at=$(first_sound "$work/render.raw")
  [ -n "$render_at" ] || fail "the render of $module is silent"
  start=$((capture_at - render_at))  # where the render's first byte lies in the capture
  differ=$(first_difference "$((capture_at - 1))" "$((render_at - 1))" "$compare_bytes")
  name=$(basename "$module")
  if [ "$stall_ms" -gt 0 ]; then
    [ -n "$differ" ] && stalled_as_it_should "$start" "$((differ + render_at - 1))" && {
      echo "the game played $name through a stall of its output thread of $stall_ms ms: $report"
      exit 0
    }
    report="$name: ${report:-the capture equals the render, with no silence}"
    continue
  fi
  if [ -z "$differ" ] && [ "$late" = 0 ]; then
    under=""
    [ "$load_seconds" -gt 0 ] && under=" for $load_seconds s with both cores loaded"
    echo "the game played $name$under (the capture equals the render for $(seconds_at "$compare_bytes"), no late blocks), the scope moved, and the close faded out in $fade_ms ms with code 0"
    exit 0
  fi
  if [ -n "$differ" ]; then
    at=$((differ + render_at - 1))
    report="$report; $name: first difference at $(seconds_at "$((start + at - 1))") of the capture, $(seconds_at "$((at - 1))") of the render"
  else
    report="$report; $name: equal for $(seconds_at "$compare_bytes")"
  fi
  report="$report (render $(seconds_at "$(stat -c %s "$work/render.raw")"))"
done
fail "the captured sound is none of: ${modules[*]} ($(seconds_at "$capture_bytes") captured from $(seconds_at "$((capture_at - 1))") on, $(seconds_at "$compare_bytes") compared; the game reported $late late blocks)${report}"
