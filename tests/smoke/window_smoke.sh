#!/usr/bin/env bash
# The real program on a real X display: its window appears at the configured
# size and is drawn, SIGTERM and the close button end it with status 0, and
# full screen covers the display and gives it back. Drawn means black: with
# drawUI 0 the full-screen main menu leaves the cleared frame.
#   window_smoke.sh GRIMVALE XPROBE
set -uo pipefail
exe=$1
probe=$2
export PROBE=$probe EXE=$exe
# No sound card here: OpenAL's null output.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

run_case() {
  # $1: configuration lines; $2: the check run inside the display
  local work
  work=$(mktemp -d)
  mkdir -p "$work/data/Zornhold/User"
  printf '%s\n' "$1" > "$work/data/Zornhold/User/user.cfg"
  XDG_DATA_HOME=$work/data SDL_VIDEODRIVER=x11 LP_NUM_THREADS=${LP_NUM_THREADS:-1} CHECK=$2 \
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
      (cd "$(dirname "$EXE")" && exec "$EXE" > "$XDG_DATA_HOME/out.txt" 2>&1) &
      pid=$!
      win=""
      for _ in $(seq 1 200); do
        win=$("$PROBE" find Grimvale) && break
        win=""
        sleep 0.1
      done
      if [ -z "$win" ]; then echo "no window appeared"; kill -9 $pid; exit 1; fi
      set -- $win
      eval "$CHECK"
      result=$?
      for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
      if kill -0 $pid 2>/dev/null; then echo "did not end"; kill -9 $pid; exit 1; fi
      wait $pid
      status=$?
      if [ $status -ne 0 ]; then echo "exit status $status"; cat "$XDG_DATA_HOME/out.txt"; exit 1; fi
      if "$PROBE" find Grimvale > /dev/null; then echo "a window is left"; exit 1; fi
      exit $result'
  local rc=$?
  rm -rf "$work"
  return $rc
}

failed=0

# Windowed at the configured size, drawn, ended by SIGTERM.
run_case $'r_width 640\nr_height 480\ndrawUI 0' '
  [ "$2 $3" = "640 480" ] || { echo "window is $2x$3"; kill -TERM $pid; false; }
  ok=1; for _ in $(seq 1 50); do "$PROBE" black $1 && { ok=0; break; }; sleep 0.1; done
  [ $ok -eq 0 ] || echo "the window was never drawn"
  kill -TERM $pid
  [ $ok -eq 0 ]' || { echo "FAIL: windowed"; failed=1; }

# The close button.
run_case $'r_width 800\nr_height 600' '
  [ "$2 $3" = "800 600" ] || echo "window is $2x$3"
  sleep 0.5
  "$PROBE" close $1' || { echo "FAIL: close button"; failed=1; }

# Full screen covers the whole display, and leaves nothing behind.
run_case $'r_fullscreen 1\nr_width 800\nr_height 600' '
  [ "$2 $3 $4 $5" = "1280 1024 0 0" ] || echo "full screen is $2x$3+$4+$5"
  ok=$([ "$2 $3 $4 $5" = "1280 1024 0 0" ] && echo 0 || echo 1)
  sleep 0.5
  kill -TERM $pid
  [ $ok -eq 0 ]' || { echo "FAIL: full screen"; failed=1; }

exit $failed
