#!/usr/bin/env bash
# The game with no display server to talk to: it must tell the user (on stderr at least) and
# end with code 1. Usage: no_display_check.sh <path to quorrbal>
set -u
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
output=$(cd "$workdir" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  timeout 20 "$1" 2>&1 </dev/null)
code=$?
[ "$code" = 1 ] || { echo "FAIL: exit code $code, wanted 1"; exit 1; }
grep -q "cannot render the framebuffer" <<<"$output" || { echo "FAIL: no failure message in: $output"; exit 1; }
echo "without a display the game said so and ended with code 1"
