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
# When the capture differs, the check says where (as times in the capture and in the render),
# the lengths, and the late blocks the game reported.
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

. "$(dirname "$0")/../scripts/xvfb_session.sh"
game_script_start Xvfb xdotool import convert cmp
# Under load the output thread keeps up because it may raise its priority (real time, or a
# nice value below 0); where this user may do neither, the load check means nothing.
nice_limit=$(ulimit -e)
if [ "$load_seconds" -gt 0 ] && ! chrt -r 1 true 2>/dev/null && [ "$nice_limit" != unlimited ] && [ "$nice_limit" -le 20 ]; then
  echo "skipped: this user may raise no thread's priority (no real time, RLIMIT_NICE $nice_limit)"
  exit 77
fi
[ "$run_in" = - ] && run_in=$work
busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  busy_pids=()
}
trap 'stop_busy; game_script_end' EXIT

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

# That much music in the capture (not a fixed sleep: see wait_for_music), then the close.
music_seconds=3
[ "$load_seconds" -gt 0 ] && music_seconds=$load_seconds
wait_for_music "$work/capture.raw" "$music_seconds" ||
  fail "the capture did not reach $music_seconds s of music: $(seconds_at "$(stat -c %s "$work/capture.raw")")"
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

# >>the stall: the render up to a block, exactly <late> blocks of silence, then the render again
# from that block on

stalled_as_it_should() {
  local block_bytes=$((884 * 4)) capture_at render_at start differ gap silence
  "$xmtool" --render --seconds 8 --out "$work/render.wav" "$1" >/dev/null || { report="xmtool could not render $1"; return 1; }
  tail -c +45 "$work/render.wav" >"$work/render.raw"
  capture_at=$(first_sound "$work/capture.raw")
  render_at=$(first_sound "$work/render.raw")
  start=$((capture_at - render_at))  # where the render's first byte lies in the capture
  differ=$(cmp -i "$start:0" -n $((2 * 176400)) "$work/capture.raw" "$work/render.raw" 2>/dev/null |
    sed -n 's/.* byte \([0-9]*\).*/\1/p')
  [ -n "$differ" ] || { report="the capture equals the render, without a gap"; return 1; }
  gap=$(((differ - 1) / block_bytes * block_bytes))  # the block where the silence begins, in the render
  silence=$((late * block_bytes))
  [ "$late" -gt 0 ] || { report="no late blocks reported; first difference at $(seconds_at "$gap") of the render"; return 1; }
  cmp -s -i "$((start + gap)):0" -n "$silence" "$work/capture.raw" /dev/zero ||
    { report="the $late blocks from $(seconds_at "$gap") of the render are not silence (a replayed lap?)"; return 1; }
  cmp -s -i "$((start + gap + silence)):$gap" -n 176400 "$work/capture.raw" "$work/render.raw" ||
    { report="after $late blocks of silence the capture does not go on with the render from $(seconds_at "$gap")"; return 1; }
  report="$late late blocks of silence at $(seconds_at "$gap") of the render, then the render again"
}

if [ "$stall_ms" -gt 0 ]; then
  stalled_as_it_should "${modules[0]}" || fail "a stall of $stall_ms ms: $report"
  echo "the game played $(basename "${modules[0]}") through a stall of its output thread of $stall_ms ms: $report"
  exit 0
fi

# >>the capture against the tool's renders (up to a second before the close)

played=$(played_module --seconds $((music_seconds - 1)) "$work/capture.raw" "$xmtool" "$work" "${modules[@]}") ||
  fail "$played; the game reported $late late blocks"
[ "$late" = 0 ] || fail "the game played $played but reported $late late blocks"
under=""
[ "$load_seconds" -gt 0 ] && under=" for $load_seconds s with both cores loaded"
echo "the game played $played$under (the capture equals the render, no late blocks), the scope moved, and the close faded out in $fade_ms ms with code 0"
exit 0
