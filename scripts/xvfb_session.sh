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
#   wait_for_music <capture.raw> <seconds>
#                                waits until the game's sound capture (SDL's disk driver) holds
#                                that many seconds from its first sound on, and half a second
#                                more (1 when it has not after 3 s for each second and 10 s
#                                more): SDL's disk driver plays slower than the clock, much
#                                slower when the disk is busy, so a fixed sleep before the close
#                                may leave less music than is compared, the fade in its place
#   played_module [--seconds N] <capture.raw> <xmtool> <scratch folder> <module.xm>...
#                                prints the name of the module that the capture plays: N seconds
#                                (2 unless told) of it from its first sound on, byte for byte
#                                as xmtool renders the module from its own first sound on (SDL
#                                writes silence while the device is paused, before the ring
#                                plays); 1 when none does, and then where each one differed
#                                (as times in the capture and in the render) and the lengths
#   first_sound <file>           the 1-based offset of its first byte that is not zero, or nothing
#   seconds_at <bytes>           an offset in 44,100-Hz 16-bit stereo as a time ("2.345 s")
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

first_sound() { cmp "$1" /dev/zero 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p'; }

seconds_at() { printf '%d.%03d s' $(($1 / 176400)) $(($1 % 176400 * 1000 / 176400)); }

# captured_music <capture.raw> <seconds>: 0 once the capture holds them (and half a second more).
captured_music() {
  local at
  at=$(first_sound "$1")
  [ -n "$at" ] && [ $(($(stat -c %s "$1") - at)) -ge $(($2 * 176400 + 88200)) ]
}

wait_for_music() {
  wait_for $(($2 * 15 + 50)) captured_music "$1" "$2"
}

played_module() {
  local seconds=2 capture module capture_at render_at compare differ at report=""
  [ "$1" = --seconds ] && { seconds=$2; shift 2; }
  capture=$1
  local xmtool=$2 scratch=$3
  shift 3
  compare=$((seconds * 176400))
  capture_at=$(first_sound "$capture")
  [ -n "$capture_at" ] || { echo "the capture is silent"; return 1; }
  for module in "$@"; do
    "$xmtool" --render --seconds $((seconds + 4)) --out "$scratch/render.wav" "$module" >/dev/null ||
      { echo "xmtool could not render $module"; return 1; }
    tail -c +45 "$scratch/render.wav" >"$scratch/render.raw"  # without the 44-byte WAV header
    render_at=$(first_sound "$scratch/render.raw")
    [ -n "$render_at" ] || { echo "the render of $module is silent"; return 1; }
    differ=$(cmp -n "$compare" -i "$((capture_at - 1)):$((render_at - 1))" "$capture" "$scratch/render.raw" 2>&1)
    if [ -z "$differ" ]; then
      basename "$module"
      return 0
    fi
    at=$(sed -n '/EOF/!s/.* byte \([0-9]*\).*/\1/p' <<<"$differ")
    if [ -n "$at" ]; then
      report="$report; $(basename "$module"): first difference at $(seconds_at $((capture_at + at - 2))) of the capture, $(seconds_at $((render_at + at - 2))) of the render"
    else
      report="$report; $(basename "$module"): ${differ##*: }"  # one of them ended first
    fi
  done
  echo "the captured sound is none of: $* ($(seconds_at "$(stat -c %s "$capture")") captured, first sound at $(seconds_at $((capture_at - 1))); $(seconds_at "$compare") compared, renders of $((seconds + 4)) s)$report"
  return 1
}
