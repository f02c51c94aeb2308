#!/usr/bin/env bash
# The real game on the SDL2 back-end under a virtual X server: it must open its window, show
# the background (pixel (x, y) has the colour y * 256 + x), zoom with Ctrl+2 and Ctrl+1, switch
# to full-screen and back with End, and end with code 0 on SIGTERM.
# Usage: xvfb_smoke.sh <path to quorrbal> [screenshot.png]
set -u
game=$1
shot=${2:-$(mktemp --suffix=.png)}

. "$(dirname "$0")/xvfb_session.sh"
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  xvfb_stop
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

xvfb_start 1024x768 || exit 1

workdir=$(mktemp -d)
(cd "$workdir" && exec "$game") &
game_pid=$!

window=$(timeout 20 xdotool search --sync --name '^\[Quorrbal\]$' | head -n1)
[ -n "$window" ] || fail "no window titled [Quorrbal]"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 256 ] && [ "$HEIGHT" = 256 ] || fail "client area is ${WIDTH}x${HEIGHT}, not 256x256"

# Corners and an edge that the game leaves to the background (the board, hints, button and
# scope sit elsewhere): pixel (x, y) has green y and blue x.
background_shown() {
  import -window root "$shot" 2>/dev/null || return 1
  for point in "255 0" "255 255" "250 128" "128 255"; do
    set -- $point
    got_hex=$(convert "$shot" -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1)
    want_hex=$(printf '#00%02X%02X' "$2" "$1")
    [ "$got_hex" = "$want_hex" ] || { mismatch="pixel ($1, $2) is $got_hex, wanted $want_hex"; return 1; }
  done
}
# Poll until the first frames are on the screen.
mismatch="no screenshot"
for _ in $(seq 100); do
  background_shown && break
  sleep 0.1
done
background_shown || fail "$mismatch"

# The zoom commands and the End key, judged by the window's geometry.
xdotool windowfocus --sync "$window" 2>/dev/null
expect_geometry() {  # <keys> <width> <height>
  xdotool key "$1"
  for _ in $(seq 50); do
    current=$(xdotool search --name '^\[Quorrbal\]$' | tail -n1)
    [ -n "$current" ] && eval "$(xdotool getwindowgeometry --shell "$current")" &&
      [ "$WIDTH" = "$2" ] && [ "$HEIGHT" = "$3" ] && return 0
    sleep 0.1
  done
  fail "after $1 the window is ${WIDTH}x${HEIGHT}, not $2x$3"
}
expect_geometry ctrl+2 512 512
expect_geometry ctrl+1 256 256
expect_geometry End 1024 768  # full-screen: the 640 x 480 picture scaled to the whole screen
window=$(xdotool search --name '^\[Quorrbal\]$' | tail -n1)
xdotool windowfocus --sync "$window" 2>/dev/null
expect_geometry End 256 256

kill -TERM "$game_pid"
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
wait "$game_pid"
code=$?
game_pid=
[ "$code" = 0 ] || fail "exit code $code after SIGTERM"
rm -rf "$workdir"
echo "the game opened its window, showed the background, zoomed, went full-screen and back, and ended with code 0"
