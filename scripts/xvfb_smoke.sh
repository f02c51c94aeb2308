#!/usr/bin/env bash
# The real game on the SDL2 back-end under a virtual X server: it must open its window, show
# the background (pixel (x, y) has the colour y * 256 + x), and end with code 0 on SIGTERM.
# Usage: xvfb_smoke.sh <path to quorrbal> [screenshot.png]
set -u
game=$1
shot=${2:-$(mktemp --suffix=.png)}

display_number=$((90 + RANDOM % 400))
while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
export DISPLAY=":${display_number}"

Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

workdir=$(mktemp -d)
(cd "$workdir" && SDL_AUDIODRIVER=dummy exec "$game") &
game_pid=$!

window=$(timeout 20 xdotool search --sync --name '^\[Quorrbal\]$' | head -n1)
[ -n "$window" ] || fail "no window titled [Quorrbal]"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 256 ] && [ "$HEIGHT" = 256 ] || fail "client area is ${WIDTH}x${HEIGHT}, not 256x256"

sleep 1  # let a few frames through
import -window root "$shot" || fail "no screenshot"
for point in "0 0" "255 0" "0 255" "100 37" "255 255"; do
  set -- $point
  expected=$(printf 'srgb(0,%d,%d)' "$2" "$1")  # green = y, blue = x
  got=$(convert "$shot" -format "%[pixel:p{$((X + $1)),$((Y + $2))}]" info:)
  # ImageMagick names some colours; compare numerically.
  got_hex=$(convert "$shot" -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1)
  want_hex=$(printf '#00%02X%02X' "$2" "$1")
  [ "$got_hex" = "$want_hex" ] || fail "pixel ($1, $2) is $got ($got_hex), wanted $expected ($want_hex)"
done

kill -TERM "$game_pid"
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
wait "$game_pid"
code=$?
game_pid=
[ "$code" = 0 ] || fail "exit code $code after SIGTERM"
rm -rf "$workdir"
echo "the game opened its window, showed the background and ended with code 0"
