#!/usr/bin/env bash
# The real game in a window on a virtual X server, played with the mouse through xdotool:
# pointing at an empty cell draws the box outline, the wheel enters and removes a digit, and
# a click on the button makes a new puzzle. Each step is checked on a screenshot of the window.
# Usage: game_xvfb.sh <path of the quorrbal executable>. Exit 77: a tool is missing (skipped).
set -u
game=$(readlink -f "$1")

. "$(dirname "$0")/../scripts/xvfb_session.sh"
game_script_start Xvfb xdotool import convert

xvfb_start 800x600 || fail "the X server did not start"
(cd "$work" && exec "$game" >"$work/game.log" 2>&1) &
game_pid=$!
wait_for 100 xdotool search --name '^\[Quorrbal\]$' || fail "no game window: $(cat "$work/game.log")"
window=$(xdotool search --name '^\[Quorrbal\]$' | head -1)

point() { xdotool mousemove --window "$window" "$1" "$2"; }
wheel() { xdotool click --window "$window" "$1"; }  # 4 away from the user, 5 towards
shot() { import -window "$window" "$work/$1.png" 2>/dev/null; }
pixel() { convert "$work/$1.png" -format "%[hex:u.p{$2,$3}]" info:; }
cell_colours() {  # the 16 x 16 digit area of the cell at column $2, row $3
  convert "$work/$1.png" -crop "16x16+$((42 + 20 * $2))+$((42 + 20 * $3))" +repage -format %c histogram:info:
}
board_area() { convert "$work/$1.png" -crop 181x181+40+40 +repage "$work/$1-board.ppm"; }

# Each check takes a fresh screenshot until the picture shows what it should (a slow build
# under the sanitizers may need a few frames).
grid_uncovered() { shot off && [ "$(pixel off 100 100)" = AAAAAA ]; }
outline_on_box() {
  shot over || return 1
  case "$(pixel over $((40 + 60 * (column / 3))) $((40 + 60 * (row / 3))))" in 8080FF | FFFF80) return 0 ;; esac
  return 1
}
cell_has_yellow() { shot "$1" && cell_colours "$1" "$column" "$row" | grep -q FFFF00; }
cell_without_yellow() { shot "$1" && ! cell_colours "$1" "$column" "$row" | grep -q FFFF00; }
board_changed() { shot new && board_area new && ! cmp -s "$work/emptied-board.ppm" "$work/new-board.ppm"; }

# Off the board: no outline, the thick lines cross at (100, 100).
point 250 250
wait_for 25 grid_uncovered || fail "grid crossing at (100, 100) is $(pixel off 100 100)"

# An empty cell has no white glyph pixel (the background never holds white).
column= row=
for r in $(seq 0 8); do
  for c in $(seq 0 8); do
    if ! cell_colours off "$c" "$r" | grep -q FFFFFF; then column=$c row=$r; break 2; fi
  done
done
[ -n "$column" ] || fail "no empty cell"
x=$((50 + 20 * column)) y=$((50 + 20 * row))

# The outline shows that a frame has selected the cell: only then does the wheel act on it.
point "$x" "$y"
wait_for 25 outline_on_box || fail "no outline on the selected cell's box"
wheel 4
point 250 250
wait_for 25 cell_has_yellow entered || fail "the wheel entered no yellow digit"

point "$x" "$y"
wait_for 25 outline_on_box || fail "the cell is not selected again"
wheel 5
point 250 250
wait_for 25 cell_without_yellow emptied || fail "the wheel towards the user left the digit"
board_area emptied

point 10 10
sleep 0.2
xdotool click --window "$window" 1
point 250 250
wait_for 25 board_changed || fail "the button made no new puzzle"

kill -0 "$game_pid" 2>/dev/null || fail "the game has ended"
echo "game under Xvfb: pointer, wheel and button change the picture as they should"
exit 0
