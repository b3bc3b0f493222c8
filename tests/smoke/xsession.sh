# The steps the smoke tests share when they drive the real program on an X
# server of their own, sourced inside xvfb-run. They read EXE, PROBE,
# IMAGETOOL, GOLDEN (a folder), OUTDIR and USER_DIR, and set pid and win.

fail() {
  echo "FAILED: $*"
  sed "s/^/  log: /" "$USER_DIR/log.txt" 2>/dev/null
  # What the program wrote itself, a sanitizer's report among it.
  tail -n 40 "$USER_DIR/../out.txt" 2>/dev/null | sed "s/^/  out: /"
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null
  exit 1
}

# wait_for_file FILE SECONDS: the file exists and is not empty.
wait_for_file() {
  for _ in $(seq 1 $(($2 * 20))); do [ -s "$1" ] && return 0; sleep 0.05; done
  return 1
}

# The program started from its folder, its window found and its start-up ended.
start_program() {
  (cd "$(dirname "$EXE")" && exec "$EXE" >"$USER_DIR/../out.txt" 2>&1) &
  pid=$!
  win=""
  for _ in $(seq 1 300); do
    win=$("$PROBE" find Grimvale) && break
    win=""
    sleep 0.1
  done
  [ -n "$win" ] || fail "no window appeared"
  set -- $win
  win=$1
  win_width=$2
  win_height=$3
  for _ in $(seq 1 600); do grep -qF "Debug system started" "$USER_DIR/log.txt" 2>/dev/null && break; sleep 0.05; done
  grep -qF "Debug system started" "$USER_DIR/log.txt" || fail "start-up did not end"
}

# shot_file NAME: the screenshot key (SHOT_KEY, F12 unless set) writes Screenshots/NAME.tga.
shot_file() {
  "$PROBE" key "$win" "${SHOT_KEY:-88}" || fail "the screenshot key could not be sent"
  wait_for_file "$USER_DIR/Screenshots/$1.tga" 20 || fail "the screenshot key wrote no $1.tga"
  sleep 0.3
}

# shoot NAME GOLDEN [CHANNEL [X,Y,W,H ...]]: the screenshot key (SHOT_KEY, F12 unless
# set) writes Screenshots/NAME.tga, which matches the golden GOLDEN.tga within
# CHANNEL (12 unless given), the rectangles left out.
shoot() {
  local name=$1 golden=$2
  shift 2
  local channel=${1:-12}
  [ $# -gt 0 ] && shift
  shot_file "$name"
  "$IMAGETOOL" golden "$USER_DIR/Screenshots/$name.tga" "$GOLDEN/$golden.tga" "$OUTDIR" "$golden" "$channel" "$@" ||
    fail "$name.tga is not the $golden golden"
}

# shoot_until NAME GOLDEN SECONDS [CHANNEL [X,Y,W,H ...]]: screenshots until one matches the
# golden within the bound, for a view that settles after a move (the last one is told).
shoot_until() {
  local name=$1 golden=$2 bound=$3
  shift 3
  local channel=${1:-12}
  [ $# -gt 0 ] && shift
  local end=$((SECONDS + bound))
  while :; do
    rm -f "$USER_DIR/Screenshots/$name.tga"
    shot_file "$name"
    "$IMAGETOOL" golden "$USER_DIR/Screenshots/$name.tga" "$GOLDEN/$golden.tga" "$OUTDIR" "$golden" "$channel" "$@" \
      2>/dev/null && return 0
    [ $SECONDS -lt $end ] || break
    sleep 0.5
  done
  "$IMAGETOOL" golden "$USER_DIR/Screenshots/$name.tga" "$GOLDEN/$golden.tga" "$OUTDIR" "$golden" "$channel" "$@"
  fail "$name.tga did not become the $golden golden within $bound s"
}

# The program ends by itself (a click on "Quit") with status 0 and no error line in log.txt.
wait_for_clean_exit() {
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "Quit did not end the program"
  wait "$pid"
  local status=$?
  pid=""
  [ $status -eq 0 ] || fail "exit status $status"
  if grep -inE "error|couldn.t|could not|cannot|failed|Unknown (menu|widget|hot key)" "$USER_DIR/log.txt"; then
    fail "an error line in log.txt"
  fi
}

# console TEXT: a command line typed at the console, which key 41 opens and closes
# at the next frame update: keys sent before that frame would reach the game, so
# each toggle waits.
console() {
  "$PROBE" key "$win" 41 && sleep 2 && "$PROBE" type "$win" "$1" && "$PROBE" key "$win" 28 && sleep 2 &&
    "$PROBE" key "$win" 41
}

# wait_for FILE PATTERN SECONDS: a line of FILE matches the extended PATTERN.
wait_for() {
  for _ in $(seq 1 $(($3 * 20))); do grep -qE "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
  return 1
}

# SIGTERM ends the program with status 0, its log reaches the end of the shutdown,
# and no line of it tells of an error.
end_on_sigterm() {
  kill -TERM "$pid"
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "did not end on SIGTERM"
  wait "$pid"
  local status=$?
  pid=""
  [ $status -eq 0 ] || fail "exit status $status"
  grep -qF "File System Stats" "$USER_DIR/log.txt" || fail "the log did not reach the end of the shutdown"
  if grep -inE "error|couldn.t|could not|cannot|failed|unknown|not found" "$USER_DIR/log.txt"; then
    fail "an error line in log.txt"
  fi
}

# The saves of savedump make-save in USER_DIR loaded with "start both 1", then
# "paused 1" for a frame that holds still.
start_paused_game() {
  start_program
  console "start both 1" || fail "the start could not be typed"
  sleep 2
  console "paused 1" || fail "the pause could not be typed"
  sleep 1
}
