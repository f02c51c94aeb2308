#!/usr/bin/env bash
# The 32-bit Windows build (make win32, make win32-zip) run under Wine on virtual X servers,
# driven from outside with xdotool and win32_post, each step checked on what the user would see
# or hear. The game is quorrbal.exe as the zip holds it, unpacked into an empty folder and
# started there, as Windows starts a program in its own folder:
#   zip        the zip holds quorrbal.exe, tavoro.rar, README.txt and LICENSE.txt, the texts
#              with CR LF line ends
#   sound      wave_tone plays a tone through the waveOut device into ALSA's file plugin; the
#              recording holds 440 Hz left and 660 Hz right without a seam; reset stops the
#              position, playing again restarts it
#   probe      platform_probe: its frame reaches the window pixel for pixel; the system-menu
#              zoom entries resize and centre the window exactly and the pointer scales with
#              them; keys, buttons, the wheel and dropped files reach the display's hooks; a
#              dropped file opens in a viewer; close ends the program with code 0
#   game       quorrbal.exe: the icon resource on its window; a 256 x 256 client area with the
#              game at exact pixels (background, grid, button, givens); the cursor and the box
#              outline under the pointer; the wheel enters a digit; zoom 2 x 2 and 1 x 1; End
#              where the screen cannot change its mode (the display falls back to the window
#              and the game goes on); Alt+F4 fades the music out and ends it with code 0;
#              the recording holds one of the pieces of the tavoro.rar beside it
#   full_screen quorrbal.exe on a 640 x 480 screen: End covers it with the 640 x 480 picture,
#              End again brings the window back
#   sixteen_bit platform_probe on a 16-bit screen: the 5-6-5 converter windowed, and End takes
#              640 x 480 at 16 bits after 32 and 24 are refused
#   palette    quorrbal.exe on an 8-bit screen shows its message box and ends with code 1
#   no_display quorrbal.exe without an X server says why and ends with code 1
# Usage: wine_check.sh [build-win32 folder] (its zip in <build>/package). Exit 77: wine or a
# tool is missing (skipped).
# QUORRBAL_WINE_CHECKS="probe game" runs only those (by the names above; probe before the
# window checks, which read the window frame it reports).
# Screenshots and recordings stay in <build>/wine-check for a person to look at.
set -u
build=$(readlink -f "${1:-build-win32}")
here=$(cd "$(dirname "$0")" && pwd)

# The recording of the game's session must hold its music (QUORRBAL_CHECK_GAME_MUSIC=0 skips it),
# and, where the native build's xmtool is at hand (the tests build it), equal its render of one
# of the archive's pieces from the first sound on.
check_game_music=${QUORRBAL_CHECK_GAME_MUSIC:-1}
xmtool=${QUORRBAL_XMTOOL:-$build/../build/tools/xmtool/xmtool}

for tool in wine wineboot wineserver winepath Xvfb xdotool xprop import convert compare sox od; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
zip=$(ls -t "$build"/package/quorrbal-*-win32.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || { echo "FAILED: no zip in $build/package (make win32-zip first)"; exit 1; }
probe=$build/tools/win32_checks/platform_probe/platform_probe.exe
tone=$build/tools/win32_checks/wave_tone/wave_tone.exe
post=$build/platform/win32/win32_post.exe
for program in "$probe" "$tone" "$post"; do
  [ -f "$program" ] || { echo "FAILED: $program is missing (make win32 first)"; exit 1; }
done

work=$build/wine-check
rm -rf "$work"
mkdir -p "$work/home" "$work/run" "$work/game"
game=$work/game/quorrbal.exe
export WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$work/home  # ALSA reads its .asoundrc from here
unset WAYLAND_DISPLAY

. "$here/xvfb_session.sh"
wine_pid=
passed=0
# Ends every Windows process of the prefix and waits until its server is gone, so that the
# next program starts a session of its own (on the next X server, or on none).
stop_wine() {
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
}
cleanup() {
  [ -n "$wine_pid" ] && kill "$wine_pid" 2>/dev/null
  stop_wine
  xvfb_stop
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  echo "wine_check: $passed passed, 1 failed"
  exit 1
}
ok() {
  echo "ok - $*"
  passed=$((passed + 1))
}

# >>wine

# A prefix of the build's own, made once: 32-bit, the ALSA driver for sound, DirectDraw on
# Wine's software renderer (no OpenGL needed, the same pixels).
prepare_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  wineboot -i >"$work/wineboot.log" 2>&1 && wineserver -w || fail "wineboot: $(tail -3 "$work/wineboot.log")"
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d gdi /f >/dev/null 2>&1 &&
    wineserver -w || fail "the prefix's settings were not written"
}

# ALSA's default device becomes its file plugin: what the program plays goes to <file>,
# consumed as fast as it comes (no sound card needed).
record_to() {
  cat >"$HOME/.asoundrc" <<EOF
pcm.!default {
  type file
  slave.pcm "null"
  file "$1"
  format "raw"
}
EOF
}

# start <log> <program> [arguments]: runs it in the background in the run folder; the game in
# its own folder, the unpacked zip, where Windows starts a program.
start() {
  local log=$1 folder=$work/run
  shift
  [ "$1" = "$game" ] && folder=$work/game
  (cd "$folder" && exec wine "$@" >"$log" 2>&1) &
  wine_pid=$!
}

finish() {  # finish <seconds> : waits for the program; its exit code in finished_code
  local tries=$(($1 * 10))
  for _ in $(seq "$tries"); do
    kill -0 "$wine_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$wine_pid" 2>/dev/null; then
    finished_code=timeout
  else
    wait "$wine_pid"
    finished_code=$?
  fi
  wine_pid=
}

end_session() {
  [ -n "$wine_pid" ] && kill "$wine_pid" 2>/dev/null
  wine_pid=
  stop_wine
  xvfb_stop
}

# >>pictures

# window_of <title>: the newest X window with exactly that name; fails when there is none.
window_of() {
  local found
  found=$(xdotool search --name "^$(printf '%s' "$1" | sed 's/[][\.*^$|()+?{}]/\\&/g')\$" 2>/dev/null | tail -n1)
  [ -n "$found" ] && echo "$found"
}
geometry_is() {  # geometry_is <title> <x> <y> <width> <height> (the client area on the screen)
  local window
  window=$(window_of "$1")
  [ -n "$window" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X $Y $WIDTH $HEIGHT" = "$2 $3 $4 $5" ]
}
geometry_text() {
  local window
  window=$(window_of "$1")
  [ -n "$window" ] || { echo "no window"; return; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "${WIDTH}x${HEIGHT} at $X,$Y"
}
shot() {  # shot <title> <name>: a screenshot of the window into <name>.png
  local window
  window=$(window_of "$1")
  [ -n "$window" ] && timeout 10 import -window "$window" "$work/$2.png" 2>/dev/null
}
pixel() { convert "$work/$1.png" -format "%[hex:u.p{$2,$3}]" info: 2>/dev/null; }
pixel16() { convert "$work/$1.png" -depth 16 -format "%[hex:u.p{$2,$3}]" info: 2>/dev/null; }
colours() {  # colours <shot> <geometry>: the colours in a crop
  convert "$work/$1.png" -crop "$2" +repage -format %c histogram:info: 2>/dev/null
}
# The background that the frame starts from: pixel (x, y) has the colour y * width + x.
# same_as_background <shot> <frame width> <x> <y> <w> <h>: that block matches it exactly.
same_as_background() {
  local expected="$work/expected-$1.png"
  convert -size "$5x$6" xc:black \
    -channel R -fx "floor(((j+$4)*$2+i+$3)/65536)/255" \
    -channel G -fx "mod(floor(((j+$4)*$2+i+$3)/256),256)/255" \
    -channel B -fx "mod((j+$4)*$2+i+$3,256)/255" +channel -depth 8 "$expected" &&
    [ "$(convert "$work/$1.png" -crop "$5x$6+$3+$4" +repage -depth 8 png:- |
      compare -metric AE - "$expected" null: 2>&1)" = 0 ]
}

# >>zip

# The zip unpacked into the game's empty folder: its four files, the texts for Notepad.
zip_check() {
  (cd "$work/game" && cmake -E tar xf "$zip") || fail "the zip $zip does not unpack"
  local files
  files=$(cd "$work/game" && find . -type f | sort | tr '\n' ' ')
  [ "$files" = "./LICENSE.txt ./README.txt ./quorrbal.exe ./tavoro.rar " ] || fail "the zip holds: $files"
  local text
  for text in README.txt LICENSE.txt; do
    [ "$(grep -c $'\r$' "$work/game/$text")" = "$(wc -l <"$work/game/$text")" ] || fail "$text has lines without CR LF"
  done
  ok "$(basename "$zip") holds quorrbal.exe, tavoro.rar, README.txt and LICENSE.txt (CR LF)"
}

# >>sound

sound_check() {
  local recording=$work/tone.raw raw=(-t raw -r 44100 -e signed -b 16 -c 2)
  record_to "$recording"
  (cd "$work/run" && env -u DISPLAY wine "$tone" 3 >"$work/tone.log" 2>&1) || fail "wave_tone: $(cat "$work/tone.log")"
  grep -q '^played [1-9]' "$work/tone.log" || fail "the device's position did not move: $(cat "$work/tone.log")"
  [ -s "$recording" ] || fail "nothing was recorded"
  sox "${raw[@]}" "$recording" -n remix 1 spectrogram -x 600 -y 257 -o "$work/tone-left.png" 2>/dev/null
  local channel hz stat rough rms seam
  for channel in 1:440 2:660; do
    hz=${channel#*:}
    stat=$(sox "${raw[@]}" "$recording" -n remix "${channel%:*}" stat 2>&1)
    rough=$(awk '/Rough +frequency/ {print $3}' <<<"$stat")
    rms=$(awk '/RMS +amplitude/ {print $3}' <<<"$stat")
    # A clean tone of amplitude 12000 has an RMS of 12000 / 32768 / sqrt(2) = 0.259.
    awk -v f="$rough" -v want="$hz" -v r="$rms" 'BEGIN { exit !(f > want * 0.97 && f < want * 1.03 && r > 0.24 && r < 0.28) }' ||
      fail "channel ${channel%:*}: rough frequency $rough Hz (wanted $hz), RMS $rms"
    # A seam (a block played before it was refilled, or twice) is a click: energy far above
    # the tone. Past a low-pass the tone's own edges at start and end are trimmed away.
    seam=$(sox "${raw[@]}" "$recording" -n remix "${channel%:*}" sinc 3000 trim 0.2 -0.2 stat 2>&1 |
      awk '/Maximum amplitude/ {print $3}')
    awk -v m="$seam" 'BEGIN { exit !(m < 0.01) }' || fail "channel ${channel%:*} has a seam (peak $seam above 3 kHz)"
  done
  record_to "$work/restart.raw"
  (cd "$work/run" && env -u DISPLAY wine "$tone" --restart >"$work/restart.log" 2>&1) ||
    fail "the device's life cycle: $(log_lines "$work/restart.log")"
  stop_wine  # its desktop has no display: windows need a session of their own
  ok "waveOut's reset stops the position, playing again starts it over ($(log_lines "$work/restart.log" | head -n1 | sed 's/^restart: //'))"
  ok "waveOut played the looping ring, refilled behind its position: 440 Hz left, 660 Hz right, no seam ($(grep '^played' "$work/tone.log"))"
}

# >>hooks

# The programs' C runtime ends its lines with CR LF.
log_lines() { tr -d '\r' <"$1"; }
probe_line() { log_lines "$work/probe.log" | grep -Fqx -- "$1"; }
probe_check() {
  xvfb_start 1024x768 || fail "the X server did not start"
  record_to "$work/probe.raw"
  start "$work/probe.log" "$probe"
  wait_for 100 probe_line "ready 256x256" || fail "the probe did not open: $(cat "$work/probe.log")"
  local left top outer_width outer_height title="[platform probe]"
  read -r _ left top outer_width outer_height < <(log_lines "$work/probe.log" | grep '^frame ')
  local x1=$((((1024 - outer_width) >> 1) - left)) y1=$((((768 - outer_height) >> 1) - top))
  wait_for 50 geometry_is "$title" "$x1" "$y1" 256 256 || fail "probe window: $(geometry_text "$title"), wanted 256x256 at $x1,$y1"
  # The probe draws nothing but the background: the whole window must be it, pixel for pixel.
  whole_background() { shot "$title" probe && same_as_background probe 256 0 0 256 256; }
  wait_for 25 whole_background || fail "the probe's window is not its frame, pixel for pixel"
  ok "the probe's 256x256 frame reaches the window unchanged through DirectDraw (all 65536 pixels)"

  # Zoom 2 x 2 doubles the outer size, frame included, centred on the screen.
  local width2=$((2 * outer_width - (outer_width - 256))) height2=$((2 * outer_height - (outer_height - 256)))
  local x2=$((((1024 - 2 * outer_width) >> 1) - left)) y2=$((((768 - 2 * outer_height) >> 1) - top))
  wine "$post" "$title" syscommand 1026 || fail "win32_post could not post the zoom"
  wait_for 50 geometry_is "$title" "$x2" "$y2" "$width2" "$height2" ||
    fail "after Zoom 2 x 2: $(geometry_text "$title"), wanted ${width2}x$height2 at $x2,$y2"
  local window
  window=$(window_of "$title")
  xdotool mousemove --window "$window" 100 100
  xdotool mousemove --window "$window" 128 128
  local mx=$((128 * 256 / width2)) my=$((128 * 256 / height2))
  wait_for 25 probe_line "mouse_move $mx $my" || fail "the pointer at (128, 128) of the zoomed window did not give ($mx, $my)"
  wine "$post" "$title" syscommand 1025
  wait_for 50 geometry_is "$title" "$x1" "$y1" 256 256 || fail "after Zoom 1 x 1: $(geometry_text "$title")"
  ok "zoom 2 x 2 gives ${width2}x$height2 centred, the pointer scales to ($mx, $my); zoom 1 x 1 gives 256x256 back"

  xdotool mousemove --window "$window" 250 250 click 1
  wait_for 25 probe_line "button_up -1" || fail "the left button did not reach the hooks"
  xdotool mousemove --window "$window" 128 128
  wait_for 25 probe_line "mouse_move 128 128" || fail "the pointer at (128, 128) was not (128, 128)"
  xdotool click --window "$window" 3 click --window "$window" 2 click --window "$window" 4 click --window "$window" 5
  xdotool key a key Escape
  local line
  for line in "button_down 1" "button_up 1" "button_down 0" "button_up 0" "wheel 0" "wheel 1" "key_down 65" \
              "key_up 65" "key_up 27"; do
    wait_for 25 probe_line "$line" || fail "no '$line' from the hooks: $(tail -5 "$work/probe.log")"
  done
  probe_line "key_down 27" && fail "Escape reached on_key_down"
  ok "buttons, the wheel both ways, keys as virtual-key codes reach the hooks; Escape only on release"

  # Drops: a module name goes to the music switch, another two-character extension nowhere,
  # anything else to the file-drop hook, which opens the file for viewing.
  echo "a dropped note" >"$work/run/notes.txt"
  local folder
  folder=$(winepath -w "$work/run" 2>/dev/null)
  wine "$post" "$title" drop "$folder\\song.xm" || fail "win32_post could not post the drop"
  wine "$post" "$title" drop "$folder\\tune.it"
  wine "$post" "$title" drop "$folder\\notes.txt"
  wait_for 25 probe_line "switch_module $folder\\song.xm" || fail "the .xm drop did not reach the music switch: $(tail -5 "$work/probe.log")"
  wait_for 25 probe_line "file_drop $folder\\notes.txt" || fail "the .txt drop did not reach on_file_drop"
  grep -q 'tune\.it' "$work/probe.log" && fail "the .it drop reached a hook"
  wait_for 25 probe_line "viewer_opened 1" || fail "the dropped file was not opened for viewing"
  wait_for 50 window_of "notes.txt - Notepad" || fail "no viewer window for notes.txt"
  ok "dropped .xm went to the music switch, .it nowhere, .txt to on_file_drop and opened in Notepad"

  wine "$post" "$title" close
  finish 20
  [ "$finished_code" = 0 ] && probe_line exit || fail "closing the probe: code $finished_code, log ends $(tail -2 "$work/probe.log")"
  ok "WM_CLOSE called on_exit and ended the probe with code 0"
  end_session
}

# >>game

title="[Quorrbal]"
empty_column= empty_row=
# point <x> <y>: the pointer to (x, y) of the game's window, by way of the pixel beside it so
# that the window always sees a move (one made while the window was still being shown can
# be lost).
point() {
  local window
  window=$(window_of "$title")
  [ -n "$window" ] && xdotool mousemove --window "$window" $(($1 + 1)) "$2" mousemove --window "$window" "$1" "$2"
}
cell_colours() { colours "$1" "16x16+$((42 + 20 * $2))+$((42 + 20 * $3))"; }
# Off the board there is no outline: the thick lines cross in grey at (100, 100).
grid_uncovered() { point 250 250 && shot "$title" "$1" && [ "$(pixel "$1" 100 100)" = AAAAAA ]; }
outline_and_cursor() {
  point $((50 + 20 * empty_column)) $((50 + 20 * empty_row)) && shot "$title" over || return 1
  case "$(pixel over $((40 + 60 * (empty_column / 3))) $((40 + 60 * (empty_row / 3))))" in 8080FF | FFFF80) ;; *) return 1 ;; esac
  cell_colours over "$empty_column" "$empty_row" | grep -q -e 8080FF -e FFFF80
}
cell_has_yellow() { point 250 250 && shot "$title" "$1" && cell_colours "$1" "$empty_column" "$empty_row" | grep -q FFFF00; }

# The picture at zoom 1: everything the game draws that does not depend on the puzzle, at
# exact pixels, and the givens (counted into givens; the first empty cell into empty_column
# and empty_row).
givens=0
check_game_picture() {
  local name=$1
  same_as_background "$name" 256 224 224 32 32 || fail "the bottom-right corner is not the background"
  same_as_background "$name" 256 240 40 16 40 || fail "the right edge is not the background"
  [ "$(colours "$name" 1x179+100+41 | grep -c .)" = 1 ] && colours "$name" 1x179+100+41 | grep -q AAAAAA ||
    fail "the line between the first two box columns is not all grey"
  [ "$(pixel "$name" 60 45)" = 000000 ] || fail "the line between the first two cells is $(pixel "$name" 60 45)"
  colours "$name" 15x13+5+5 | grep -q FC7F00 || fail "no new-puzzle button at (5, 5)"
  local c r
  givens=0 empty_column= empty_row=
  for r in $(seq 0 8); do
    for c in $(seq 0 8); do
      if cell_colours "$name" "$c" "$r" | grep -q FFFFFF; then
        givens=$((givens + 1))
      elif [ -z "$empty_column" ]; then
        empty_column=$c empty_row=$r
      fi
    done
  done
  [ "$givens" -ge 17 ] && [ "$givens" -le 80 ] || fail "$givens givens on the board"
  [ -n "$empty_column" ] || fail "no empty cell"
}

# The client area of a framed 256 x 256 window centred on a screen, from the probe's frame:
# centred_window <screen width> <screen height> <zoom> sets cx, cy, cw, ch.
centred_window() {
  local left top outer_width outer_height
  read -r _ left top outer_width outer_height < <(log_lines "$work/probe.log" | grep '^frame ')
  cw=$(($3 * outer_width - (outer_width - 256))) ch=$(($3 * outer_height - (outer_height - 256)))
  cx=$(((($1 - $3 * outer_width) >> 1) - left)) cy=$(((($2 - $3 * outer_height) >> 1) - top))
}

# Wine hands the window class's icon to the X server as the window's _NET_WM_ICON (width,
# height, then ARGB pixels, see-through as 0): it must be the .ico that the build made.
icon_on_window() {
  local ico=$build/platform/win32/quorrbal.ico
  convert "ico:$ico[0]" -depth 8 rgba:- | od -An -v -tu1 |
    awk '{ for (i = 1; i <= NF; i++) b[n++] = $i }
         END { print 32; print 32
               for (p = 0; p < n / 4; p++) {
                 a = b[4 * p + 3]
                 printf "%.0f\n", a == 0 ? 0 : a * 16777216 + b[4 * p] * 65536 + b[4 * p + 1] * 256 + b[4 * p + 2] } }' \
      >"$work/icon-expected.txt"
  xprop -notype -id "$(window_of "$title")" 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr ',' '\n' | tr -d ' ' |
    head -n 1026 >"$work/icon-window.txt"
  [ "$(wc -l <"$work/icon-expected.txt")" = 1026 ] && cmp -s "$work/icon-expected.txt" "$work/icon-window.txt"
}

game_check() {
  xvfb_start 1024x768 || fail "the X server did not start"
  record_to "$work/game.raw"
  start "$work/game.log" "$game"
  wait_for 100 window_of "$title" || fail "no game window: $(cat "$work/game.log")"
  local cx cy cw ch
  centred_window 1024 768 1
  local x1=$cx y1=$cy
  wait_for 50 geometry_is "$title" "$x1" "$y1" 256 256 || fail "game window: $(geometry_text "$title"), wanted 256x256 at $x1,$y1"
  wait_for 25 icon_on_window || fail "the window's icon is not the icon resource IDI_MAIN's 32 x 32 picture"
  ok "the window carries the icon resource IDI_MAIN: its 32 x 32 picture, pixel for pixel"
  wait_for 25 grid_uncovered start || fail "grid crossing at (100, 100) is $(pixel start 100 100)"
  check_game_picture start
  ok "the game's window is 256x256 centred; background, grid lines and button at exact pixels, $givens givens"

  wait_for 25 outline_and_cursor || fail "no outline and cursor at the empty cell ($empty_column, $empty_row)"
  xdotool click --window "$(window_of "$title")" 4
  wait_for 25 cell_has_yellow entered || fail "the wheel entered no yellow digit"
  ok "the pointer over cell ($empty_column, $empty_row) draws the cursor and the box outline; the wheel enters a digit"

  centred_window 1024 768 2
  local x2=$cx y2=$cy width2=$cw height2=$ch
  wine "$post" "$title" syscommand 1026
  wait_for 50 geometry_is "$title" "$x2" "$y2" "$width2" "$height2" ||
    fail "game after Zoom 2 x 2: $(geometry_text "$title"), wanted ${width2}x$height2 at $x2,$y2"
  # The picture is stretched onto the whole client area: its right corners are the frame's.
  zoomed_corners() {
    shot "$title" zoomed && [ "$(pixel zoomed $((width2 - 1)) 0)" = 0000FF ] &&
      [ "$(pixel zoomed $((width2 - 1)) $((height2 - 1)))" = 00FFFF ]
  }
  wait_for 25 zoomed_corners ||
    fail "the zoomed picture's corners are $(pixel zoomed $((width2 - 1)) 0) and $(pixel zoomed $((width2 - 1)) $((height2 - 1)))"
  wine "$post" "$title" syscommand 1025
  wait_for 50 geometry_is "$title" "$x1" "$y1" 256 256 || fail "game after Zoom 1 x 1: $(geometry_text "$title")"
  ok "the game zooms to ${width2}x$height2 centred with the picture stretched to it, and back to 256x256"

  # This screen cannot switch to 640 x 480: the display falls back to a new window.
  local window
  wait_for 25 grid_uncovered before-end || fail "the game does not show its picture before End"
  window=$(window_of "$title")
  xdotool key End
  replaced() { [ "$(window_of "$title")" != "$window" ] && geometry_is "$title" "$x1" "$y1" 256 256; }
  wait_for 50 replaced || fail "after End without the mode: $(geometry_text "$title") (window $(window_of "$title"), was $window)"
  wait_for 25 outline_and_cursor || fail "the game stopped drawing after End"
  kill -0 "$wine_pid" 2>/dev/null || fail "the game ended after End"
  ok "End on a screen without a 640 x 480 mode: back in a new 256x256 window, the game goes on"

  point 250 250
  xdotool key alt+F4
  finish 20
  [ "$finished_code" = 0 ] || fail "Alt+F4: exit code $finished_code"
  ok "Alt+F4 closed the game with code 0"
  end_session

  # ==== The game's music: the waveOut recording of the whole session. ====
  if [ "$check_game_music" = 1 ]; then
    [ -s "$work/game.raw" ] || fail "the game recorded no sound"
    local rms
    rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/game.raw" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    awk -v r="$rms" 'BEGIN { exit !(r > 0.001) }' || fail "the game's recording is silence (RMS $rms)"
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/game.raw" -n remix 1 spectrogram -o "$work/game-music.png" 2>/dev/null
    ok "the game's music was recorded (RMS $rms)"
    if [ -x "$xmtool" ] && [ -f "$build/music/waltz.xm" ]; then
      first_sound() { cmp "$1" /dev/zero 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p'; }
      local at_game at_piece piece played=
      at_game=$(first_sound "$work/game.raw")
      # The file plugin has no clock: Wine drains the ring about four times faster than real
      # time, faster than a 5-ms poll can refill it, so only the ring's first filling (six
      # blocks, 21,216 bytes) comes out as mixed; after it the device replays stale blocks.
      for piece in waltz shuffle; do
        "$xmtool" --render --seconds 4 --out "$work/$piece.wav" "$build/music/$piece.xm" >/dev/null || fail "xmtool could not render"
        tail -c +45 "$work/$piece.wav" >"$work/$piece.raw"
        at_piece=$(first_sound "$work/$piece.raw")
        cmp -s -n $((21216 - (at_game - 1))) -i "$((at_game - 1)):$((at_piece - 1))" "$work/game.raw" "$work/$piece.raw" &&
          played=$piece
      done
      [ -n "$played" ] || fail "the recording is none of the archive's pieces as xmtool renders them"
      ok "the recording's first ring is the archive's $played, byte for byte as xmtool renders it"
    fi
  else
    echo "(the game's music is not checked: QUORRBAL_CHECK_GAME_MUSIC=0)"
  fi
}

full_screen_check() {
  xvfb_start 640x480 || fail "the X server did not start"
  record_to "$work/full.raw"
  start "$work/full.log" "$game"
  wait_for 100 window_of "$title" || fail "no game window: $(cat "$work/full.log")"
  wait_for 25 grid_uncovered before-full || fail "the game does not show its picture before End"
  xdotool key End
  wait_for 50 geometry_is "$title" 0 0 640 480 || fail "after End: $(geometry_text "$title"), wanted 640x480 at 0,0"
  # The game draws at 640 x 480 now: the board where it was, the background to the corner.
  full_picture() {
    point 600 400 && shot "$title" full && [ "$(pixel full 100 100)" = AAAAAA ] &&
      same_as_background full 640 600 440 40 40
  }
  wait_for 25 full_picture || fail "the full-screen picture is wrong at (100, 100) or in its bottom-right corner"
  xdotool key End
  local cx cy cw ch
  centred_window 640 480 1
  wait_for 50 geometry_is "$title" "$cx" "$cy" 256 256 || fail "after End again: $(geometry_text "$title"), wanted 256x256 at $cx,$cy"
  wait_for 25 grid_uncovered back || fail "the window after full-screen does not show the game"
  xdotool key alt+F4
  finish 20
  [ "$finished_code" = 0 ] || fail "Alt+F4 after full-screen: exit code $finished_code"
  ok "End on a 640 x 480 screen: the 640x480 picture covers it; End again: the 256x256 window; Alt+F4: code 0"
  end_session
}

# >>16 and 8 bits

# expect_565 <shot> <frame width> <x> <y>...: each pixel (x, y) is the background's colour
# y * width + x with its top 5, 6 and 5 bits kept (the screenshot widens them to 16 bits).
expect_565() {
  local name=$1 width=$2 x y value want got
  shift 2
  while [ $# -ge 2 ]; do
    x=$1 y=$2
    shift 2
    value=$((y * width + x))
    want=$(printf '%04X%04X%04X' $(((value >> 19) * 65535 / 31)) $((((value >> 10) & 63) * 65535 / 63)) \
      $((((value >> 3) & 31) * 65535 / 31)))
    got=$(pixel16 "$name" "$x" "$y")
    [ "${got:0:12}" = "$want" ] || fail "16-bit pixel ($x, $y) of $name is $got, wanted $want"
  done
}

# A 16-bit screen of 640 x 480: the window draws through the 5-6-5 converter; End asks for
# 640 x 480 at 32, then 24, then 16 bits, and only the last is there.
sixteen_bit_check() {
  xvfb_start 640x480 16 || fail "the 16-bit X server did not start"
  record_to "$work/probe16.raw"
  WINEDEBUG=-all,trace+ddraw start "$work/probe16.log" "$probe"
  wait_for 100 probe16_line "ready 256x256" || fail "the probe did not open on 16 bits: $(tail -5 "$work/probe16.log")"
  local cx cy cw ch title="[platform probe]"
  centred_window 640 480 1
  wait_for 50 geometry_is "$title" "$cx" "$cy" 256 256 || fail "probe window on 16 bits: $(geometry_text "$title")"
  sleep 0.5
  shot "$title" p16 || fail "no screenshot"
  expect_565 p16 256 255 0 0 255 100 37 201 150 17 222 255 255
  ok "on a 16-bit screen the window's picture goes through the 5-6-5 converter (exact at six pixels)"

  local window
  window=$(window_of "$title")
  xdotool mousemove --window "$window" 101 100 mousemove --window "$window" 100 100
  xdotool key End
  wait_for 50 probe16_line "mode full_screen 640x480" || fail "no full-screen on 16 bits: $(log_lines "$work/probe16.log" | grep -v trace | tail -3)"
  local asked
  asked=$(log_lines "$work/probe16.log" | sed -n 's/.*ddraw1_SetDisplayMode .*bpp \([0-9]*\)\./\1/p' | tr '\n' ' ')
  [ "$asked" = "32 24 16 " ] || fail "the display modes asked for were: $asked"
  wait_for 25 geometry_is "$title" 0 0 640 480 || fail "full-screen probe: $(geometry_text "$title")"
  sleep 0.5
  shot "$title" p16-full || fail "no screenshot"
  expect_565 p16-full 640 639 479 100 37 320 240 0 479 639 0
  xdotool key End
  wait_for 50 geometry_is "$title" "$cx" "$cy" 256 256 || fail "back from full-screen on 16 bits: $(geometry_text "$title")"
  wine "$post" "$title" close
  finish 20
  [ "$finished_code" = 0 ] || fail "closing the probe on 16 bits: code $finished_code"
  ok "End on a 16-bit screen: 32 and 24 bits refused, 640 x 480 at 16 bits taken, the picture exact through 5-6-5; End: the window again"
  end_session
}
probe16_line() { log_lines "$work/probe16.log" | grep -Fqx -- "$1"; }

# An 8-bit palette screen has no converter: start-up says so in a message box and the game
# ends with code 1 once the box is closed.
palette_check() {
  xvfb_start 1024x768 8 || fail "the 8-bit X server did not start"
  start "$work/palette.log" "$game"
  local box="that's too bad :|"
  wait_for 100 window_of "$box" || fail "no message box on an 8-bit screen: $(cat "$work/palette.log")"
  shot "$box" palette-box
  local window
  window=$(window_of "$box")
  # Return presses its OK button once the box has the keyboard.
  box_closed() {
    xdotool mousemove --window "$window" 21 20 mousemove --window "$window" 20 20 key Return
    sleep 0.3
    [ -z "$(window_of "$box")" ]
  }
  wait_for 25 box_closed || fail "the message box did not close on Return"
  finish 20
  [ "$finished_code" = 1 ] || fail "after the message box: exit code $finished_code"
  ok "on an 8-bit palette screen the game shows its message box \"$box\" and ends with code 1"
  end_session
}

no_display_check() {
  local output code
  stop_wine
  output=$(cd "$work/game" && env -u DISPLAY timeout 60 wine "$game" 2>&1 </dev/null)
  code=$?
  [ "$code" = 1 ] || fail "without a display: exit code $code"
  grep -q "cannot render the framebuffer" <<<"$output" || fail "without a display, no message: $output"
  ok "without a display the game says it cannot render and ends with code 1"
}

started=$(date +%s)
prepare_prefix
zip_check
for check in ${QUORRBAL_WINE_CHECKS:-sound probe game full_screen sixteen_bit palette no_display}; do
  "${check}_check"
done
echo "wine_check: $passed passed, 0 failed ($(($(date +%s) - started)) s)"
