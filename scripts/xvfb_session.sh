# Sourced by the whole-program tests: a virtual X server of their own while the script runs.
#   xvfb_start <width>x<height> [depth]
#                                starts Xvfb (24 bits deep unless told) on a free display
#                                number, exports DISPLAY (and SDL_AUDIODRIVER=dummy for the
#                                game) and waits until it answers
#   xvfb_stop                    ends it (call it from the script's exit trap)
#   wait_for <tries> <command...>
#                                runs the command every 0.2 s, quietly, until it succeeds
#                                (0) or has been tried that many times (1)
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
