# Sourced by the whole-program tests: a virtual X server of their own while the script runs.
#   xvfb_start <width>x<height> [depth]
#                                starts Xvfb (24 bits deep unless told) on a free display
#                                number, exports DISPLAY (and SDL_AUDIODRIVER=dummy for the
#                                game) and waits until it answers
#   xvfb_stop                    ends it (call it from the script's exit trap)
#   wait_for <tries> <command...>
#                                runs the command every 0.2 s, quietly, until it succeeds
#                                (0) or has been tried that many times (1)
#   game_script_start <tool>...  for a script that runs the game: skips it (exit 77) when a
#                                tool is missing, makes the scratch folder $work, defines
#                                fail <why> (prints FAILED: why, exits 1) and sets an exit trap
#                                that kills the game ($game_pid), ends the X server and removes
#                                $work
#   played_module <capture.raw> <xmtool> <scratch folder> <module.xm>...
#                                prints the name of the module that the game's sound capture
#                                (SDL's disk driver) plays: two seconds of it from its first
#                                sound on, byte for byte as xmtool renders the module from its
#                                own first sound on (SDL writes silence while the device is
#                                paused, before the ring plays); 1 (and why) when none does
xvfb_pid=

xvfb_start() {
  local n
  for n in $(seq 90 189); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  export DISPLAY=":$n" SDL_AUDIODRIVER=dummy
  Xvfb "$DISPLAY" -screen 0 "${1}x${2:-24}" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the X server did not start on $DISPLAY"
  return 1
}

xvfb_stop() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

game_script_start() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  work=$(mktemp -d)
  game_pid=
  fail() {
    echo "FAILED: $*"
    exit 1
  }
  trap game_script_end EXIT
}

game_script_end() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}

played_module() {
  local capture=$1 xmtool=$2 scratch=$3 module capture_at render_at
  shift 3
  first_sound() { cmp "$1" /dev/zero 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p'; }
  capture_at=$(first_sound "$capture")
  [ -n "$capture_at" ] || { echo "the capture is silent"; return 1; }
  for module in "$@"; do
    "$xmtool" --render --seconds 6 --out "$scratch/render.wav" "$module" >/dev/null ||
      { echo "xmtool could not render $module"; return 1; }
    tail -c +45 "$scratch/render.wav" >"$scratch/render.raw"  # without the 44-byte WAV header
    render_at=$(first_sound "$scratch/render.raw")
    [ -n "$render_at" ] || { echo "the render of $module is silent"; return 1; }
    if cmp -s -n $((44100 * 4 * 2)) -i "$((capture_at - 1)):$((render_at - 1))" "$capture" "$scratch/render.raw"; then
      basename "$module"
      return 0
    fi
  done
  echo "the captured sound is none of: $*"
  return 1
}
