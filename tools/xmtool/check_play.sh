#!/usr/bin/env bash
# xmtool --play on SDL's disk audio driver (the sound goes to a file): a timed play ends by
# itself with code 0 once the device has played that many seconds of frames (within two of the
# device's 1024-frame pieces; stopping on the song's elapsed time would be 5 % late), leaves sound in the file and says how many frames it played,
# how many blocks came late and what priority the output thread got; Ctrl+C (SIGINT) fades the
# music out as closing the game does, in about three and a half seconds, and ends with code 0.
# usage: check_play.sh <xmtool> <module.xm>. Exit 77: the program has no sound device (skipped).
set -u
xmtool=$1
module=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}
export SDL_AUDIODRIVER=disk

SDL_DISKAUDIOFILE=$work/timed.raw "$xmtool" --play --seconds 2 "$module" >"$work/timed.log" 2>&1
code=$?
grep -q 'no sound device' "$work/timed.log" && { echo "skipped: no sound device"; exit 77; }
[ "$code" = 0 ] || fail "a two-second play ended with code $code: $(cat "$work/timed.log")"
cmp -s "$work/timed.raw" /dev/zero && fail "the timed play wrote only silence"
[ -s "$work/timed.raw" ] || fail "the timed play wrote nothing"
summary=$(grep '^played ' "$work/timed.log")
frames=$(sed -n 's/^played \([0-9]*\) frames.*/\1/p' <<<"$summary")
[ -n "$frames" ] && [ "$frames" -ge 88200 ] && [ "$frames" -le $((88200 + 2048)) ] ||
  fail "a two-second play did not stop after two seconds of frames: ${summary:-no summary}"
grep -q 'late blocks, output thread priority' <<<"$summary" || fail "the summary does not say how the output kept up: $summary"

SDL_DISKAUDIOFILE=$work/stopped.raw "$xmtool" --play "$module" >"$work/stopped.log" 2>&1 &
pid=$!
sleep 1
started=$(date +%s%N)
kill -INT "$pid"
wait "$pid"
code=$?
ms=$((($(date +%s%N) - started) / 1000000))
[ "$code" = 0 ] || fail "Ctrl+C ended the play with code $code"
[ "$ms" -ge 3000 ] && [ "$ms" -le 5000 ] || fail "Ctrl+C ended the play after $ms ms, not after a fade of about 3.5 s"
echo "xmtool --play: a timed play ends by itself ($summary); Ctrl+C fades out in $ms ms and ends with code 0"
