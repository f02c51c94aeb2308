#!/usr/bin/env bash
# The real game with its music, in a window on a virtual X server, its sound captured by SDL's
# disk audio driver: the capture is one of the given modules, byte for byte as xmtool renders
# it once the silence before playback is skipped; the scope on the left edge moves from frame to
# frame; and a request to close (SIGTERM, which the game takes as its window's close) fades the
# music out in about three and a half seconds and ends the game with code 0.
# Usage: game_music_xvfb.sh <quorrbal> <xmtool> <folder to run in, or - for an empty one>
#        <module.xm>...   (run in an empty folder the game plays its embedded theme; run where
#        its tavoro.rar lies, one of the archive's pieces). Exit 77: a tool is missing (skipped).
set -u
game=$(readlink -f "$1")
xmtool=$(readlink -f "$2")
run_in=$3
shift 3
modules=("$@")

. "$(dirname "$0")/../scripts/xvfb_session.sh"
game_script_start Xvfb xdotool import convert cmp
[ "$run_in" = - ] && run_in=$work

xvfb_start 800x600 || fail "the X server did not start"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw"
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

sleep 3  # a few seconds of music in the capture
started=$(date +%s%N)
kill -TERM "$game_pid"
wait "$game_pid"
code=$?
game_pid=
ended=$(date +%s%N)
[ "$code" = 0 ] || fail "exit code $code after the close request"
fade_ms=$(((ended - started) / 1000000))
[ "$fade_ms" -ge 3000 ] && [ "$fade_ms" -le 5000 ] || fail "the exit took $fade_ms ms, not about 3.5 s of fade"

# The capture against the tool's renders.
played=$(played_module "$work/capture.raw" "$xmtool" "$work" "${modules[@]}") || fail "$played"
echo "the game played $played (the capture equals the render), the scope moved, and the close faded out in $fade_ms ms with code 0"
exit 0
