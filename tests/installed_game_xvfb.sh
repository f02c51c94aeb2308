#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked with dpkg-deb -x into a scratch root, its
# command quorrbal started through PATH, from an unrelated folder, with a home of its own, on a
# virtual X server with the sound captured by SDL's disk driver. Then:
#   - the window opens; the launcher has made ~/.local/state/quorrbal/ with a link to the
#     package's tavoro.rar, and the folder it was started from stays empty;
#   - the music is one of the archive's pieces, byte for byte as xmtool renders it;
#   - a dropped file that is no module leaves the game's debug.log in the state folder; after
#     a dropped S3M module the viewer (a stand-in xdg-open) is asked to open ./debug.log there;
#   - closing fades out and ends with code 0.
# The launcher's other cases (an archive of the user's own, no state folder, ...) are
# launcher_check.sh's, with a stand-in game.
# Usage: installed_game_xvfb.sh <quorrbal_*.deb> <x11_drop> <xmtool> <screenshot.png or ->
#        <module.xm>...   (the archive's pieces)
# Exit 77: a tool is missing (skipped).
set -u
deb=$(readlink -m "$1")
x11_drop=$(readlink -f "$2")
xmtool=$(readlink -f "$3")
screenshot=$4
shift 4
modules=("$@")

. "$(dirname "$0")/../scripts/xvfb_session.sh"
game_script_start Xvfb xdotool import dpkg-deb cmp
[ -f "$deb" ] || { echo "skipped: no $deb (package_deb made none)"; exit 77; }

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb could not unpack $deb"
mkdir -p "$work/home" "$work/elsewhere" "$work/bin"
# The desktop's viewer, as the game calls it: it notes where it was asked to open what.
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$PWD \$*" >>"$work/viewer.log"
EOF
chmod +x "$work/bin/xdg-open"
export HOME=$work/home PATH=$work/bin:$root/usr/games:$root/usr/bin:$PATH
unset XDG_STATE_HOME
state=$HOME/.local/state/quorrbal

xvfb_start 800x600 || fail "the X server did not start"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw"

# An S3M module of one empty pattern on two channels, without instruments: header, orders,
# the pattern's parapointer (paragraph 7), its packed rows (64 row ends).
tiny_s3m() {
  printf 'tiny'; head -c 24 /dev/zero
  printf '\x1a\x10\0\0\x02\0\0\0\x01\0\0\0\x20\x13\x02\0SCRM\x40\x06\x7d\xb0'; head -c 12 /dev/zero
  printf '\x00\x08'; printf '\xff%.0s' $(seq 30)
  printf '\x00\xff\x07\x00'; head -c 12 /dev/zero
  printf '\x42\x00'; head -c 64 /dev/zero
}

# start_game <log>: quorrbal from PATH, in the unrelated folder; its window in $window.
start_game() {
  (cd "$work/elsewhere" && exec quorrbal >"$1" 2>&1) &
  game_pid=$!
  window=
  for _ in $(seq 300); do
    window=$(xdotool search --name '^\[Quorrbal\]$' 2>/dev/null | head -1)
    [ -n "$window" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || { wait "$game_pid"; fail "the game ended with code $? before its window showed: $(cat "$1")"; }
    sleep 0.1
  done
  fail "no game window after 30 s: $(cat "$1")"
}
# close_game: SIGTERM, as closing the window; the exit code in $code.
close_game() {
  kill -TERM "$game_pid"
  wait "$game_pid"
  code=$?
  game_pid=
}

# >>first start
start_game "$work/game.log"
[ -d "$state" ] || fail "no state folder $state"
[ -L "$state/tavoro.rar" ] && [ "$(readlink -f "$state/tavoro.rar")" = "$(readlink -f "$root/usr/share/games/quorrbal/tavoro.rar")" ] ||
  fail "$state/tavoro.rar is not a link to the package's archive: $(ls -l "$state")"

# A text file is no module: the log says so. A small S3M module is described and the log
# opened for viewing.
echo "a dropped note" >"$work/notes.txt"
"$x11_drop" "$window" "$work/notes.txt" || fail "the drop did not reach the window"
wait_for 50 grep -q "enter load s3m" "$state/debug.log" || fail "no debug.log in the state folder after the drop"
tiny_s3m >"$work/tiny.s3m"
"$x11_drop" "$window" "$work/tiny.s3m" || fail "the second drop did not reach the window"
wait_for 50 grep -qx "$state ./debug.log" "$work/viewer.log" ||
  fail "the viewer was not asked to open the state folder's debug.log: $(cat "$work/viewer.log" 2>/dev/null)"
grep -q "it's really an s3m" "$state/debug.log" || fail "the module's description is not in the log: $(head -3 "$state/debug.log")"

# A cell under the pointer and two turns of the wheel (a yellow 2 if it is empty), for the picture.
xdotool mousemove --window "$window" 131 130 mousemove --window "$window" 130 130
sleep 0.3
xdotool click --window "$window" 4 click --window "$window" 4
sleep 0.3  # the cursor's new digit drawn, for the picture
wait_for_music "$work/capture.raw" 2 ||
  fail "the capture did not reach 2 s of music: $(seconds_at "$(stat -c %s "$work/capture.raw")")"
if [ "$screenshot" != - ]; then
  import -window "$window" "$screenshot" 2>/dev/null || fail "no screenshot"
fi
close_game
[ "$code" = 0 ] || fail "exit code $code after the close request"
played=$(played_module "$work/capture.raw" "$xmtool" "$work" "${modules[@]}") || fail "$played"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into the folder it was started from: $(ls -A "$work/elsewhere")"
echo "installed: the launcher made $state with the archive's link, the game played $played from it, a dropped file left its debug.log there, and closing ended it with code 0"

exit 0
