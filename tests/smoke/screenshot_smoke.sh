#!/usr/bin/env bash
# Screenshots and texture files of the real program on an X server of its own,
# each start with a user folder of its own (XDG_DATA_HOME), the menus not drawn
# (drawUI 0) where the frame is compared:
#   1. F12 (key 88) writes Screenshots/ss0000.tga, 638 x 478 for a 640 x 480
#      window and black as the frame is today (its golden), the next press
#      ss0001.tga; "generateTextures" typed at the console writes the four
#      images with their values into the user folder.
#   2. With r_screenshotType 1 the next start's F12 writes ss0000.png, which
#      decodes to the pixels of ss0000.tga.
#   3. A start on the staged set, autoBuildTextures at its default, builds no texture.
#   4. A start on a copy of the staged tree after one TGA was touched builds
#      exactly its ctx, into the user's asset override folder.
#   5. Key 41 opens the console, "abc" is typed and F12 shoots it: the input
#      row over the console's black and the black frame below match their
#      golden (the lines above, which name the start's folders, and the
#      blinking caret left out).
#   screenshot_smoke.sh GRIMVALE XPROBE IMAGETOOL
set -uo pipefail
exe=$1
probe=$2
imagetool=$3
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/golden/screenshot_black.tga
console_golden=$here/golden/console_input.tga
outdir=${TMPDIR:-/tmp}/screenshot-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$golden CONSOLE_GOLDEN=$console_golden OUTDIR=$outdir

# run_case NAME EXECUTABLE CONFIG CHECK: the program under xvfb-run with the user folder
# $work/NAME, its user.cfg the lines of CONFIG; CHECK runs inside the display as the body
# of a function, with the window id in $1 and the user folder in $USER_DIR: a failed step
# says why and returns 1.
run_case() {
  local name=$1 program=$2 config=$3 check=$4
  local data=$work/$name
  mkdir -p "$data/Zornhold/User"
  printf '%s\n' "$config" >"$data/Zornhold/User/user.cfg"
  XDG_DATA_HOME=$data USER_DIR=$data/Zornhold/User EXE=$program CHECK=$check SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null \
    LP_NUM_THREADS=${LP_NUM_THREADS:-1} timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      fail() { echo "FAILED: $*"; cat "$USER_DIR/log.txt" 2>/dev/null | sed "s/^/  log: /"; exit 1; }
      wait_for_file() {
        for _ in $(seq 1 $(($2 * 20))); do [ -s "$1" ] && return 0; sleep 0.05; done
        return 1
      }
      (cd "$(dirname "$EXE")" && exec "$EXE" >"$USER_DIR/../out.txt" 2>&1) &
      pid=$!
      win=""
      for _ in $(seq 1 300); do
        win=$("$PROBE" find Grimvale) && break
        win=""
        sleep 0.1
      done
      [ -n "$win" ] || { kill -9 $pid; fail "no window appeared"; }
      set -- $win
      for _ in $(seq 1 600); do grep -qF "Debug system started" "$USER_DIR/log.txt" 2>/dev/null && break; sleep 0.05; done
      grep -qF "Debug system started" "$USER_DIR/log.txt" || { kill -9 $pid; fail "start-up did not end"; }
      check() { eval "$CHECK"; }
      ok=0
      check "$@" || ok=1
      kill -TERM $pid
      for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
      if kill -0 $pid 2>/dev/null; then kill -9 $pid; fail "did not end on SIGTERM"; fi
      wait $pid
      status=$?
      [ $ok -eq 0 ] || fail "see above"
      [ $status -eq 0 ] || fail "exit status $status"
      if grep -inE "error|couldn.t|could not|cannot|failed" "$USER_DIR/log.txt"; then fail "an error line in log.txt"; fi
      exit 0'
}

failed=0
shots=$work/shots/Zornhold/User/Screenshots

# 1. F12 twice, then the generated textures.
run_case shots "$exe" $'r_width 640\nr_height 480\nr_screenshotType 2\nautoBuildTextures 0\ndrawUI 0' '
  shot=$USER_DIR/Screenshots
  "$PROBE" key $1 88 || { echo "the key could not be sent"; return 1; }
  wait_for_file "$shot/ss0000.tga" 20 || { echo "F12 wrote no ss0000.tga"; return 1; }
  size=$("$IMAGETOOL" size "$shot/ss0000.tga")
  [ "$size" = "638 478" ] || { echo "ss0000.tga is $size"; return 1; }
  "$IMAGETOOL" golden "$shot/ss0000.tga" "$GOLDEN" "$OUTDIR" screenshot_black || return 1
  "$PROBE" key $1 88
  wait_for_file "$shot/ss0001.tga" 20 || { echo "the second F12 wrote no ss0001.tga"; return 1; }
  # The console opens and closes with key 41 at the next frame update, so keys sent
  # before that frame would reach the game: a pause after each toggle; 28 ends the line.
  "$PROBE" key $1 41 && sleep 2 && "$PROBE" type $1 generateTextures && "$PROBE" key $1 28 && sleep 2 &&
    "$PROBE" key $1 41 || { echo "the keys could not be sent"; return 1; }
  wait_for_file "$USER_DIR/noise.tga" 20 || { echo "generateTextures wrote no noise.tga"; return 1; }
  # The images are stored bottom-up: row r of the buffer is picture row size - 1 - r.
  expect() {
    local got
    got=$("$IMAGETOOL" pixel "$USER_DIR/$1" $2 $3)
    [ "$got" = "$4" ] || { echo "$1 at $2, $3 is $got, not $4"; return 1; }
  }
  expect whiteSwipe.tga 0 63 "0 0 0" && expect whiteSwipe.tga 63 0 "179 179 179" &&
    expect swipeSquare.tga 10 0 "255 255 255" && expect whiteStar.tga 8 7 "255 255 255" &&
    expect whiteStar.tga 0 15 "2 2 2" || return 1
  size=$("$IMAGETOOL" size "$USER_DIR/noise.tga")
  [ "$size" = "64 64" ] || { echo "noise.tga is $size"; return 1; }' ||
  { echo "FAIL: screenshots and generateTextures"; failed=1; }

# 2. The PNG of the next start shows the same pixels.
run_case shots "$exe" $'r_width 640\nr_height 480\nr_screenshotType 1\nautoBuildTextures 0\ndrawUI 0' '
  "$PROBE" key $1 88 || { echo "the key could not be sent"; return 1; }
  wait_for_file "$USER_DIR/Screenshots/ss0000.png" 20 || { echo "F12 wrote no ss0000.png"; return 1; }
  "$IMAGETOOL" same "$USER_DIR/Screenshots/ss0000.png" "$USER_DIR/Screenshots/ss0000.tga"' ||
  { echo "FAIL: the PNG screenshot"; failed=1; }
found=$(cd "$shots" 2>/dev/null && ls | tr '\n' ' ')
[ "$found" = "ss0000.png ss0000.tga ss0001.tga " ] || { echo "FAIL: the screenshots are ${found:-none}"; failed=1; }

# 3. The staged set has every texture built.
run_case staged "$exe" $'r_width 640\nr_height 480' 'true' || { echo "FAIL: a start on the staged set"; failed=1; }
if grep -F "Created compressed texture" "$work/staged/Zornhold/User/log.txt"; then
  echo "FAIL: a start on the staged set built textures"
  failed=1
fi

# 4. A copy of the staged tree (times kept) with one TGA touched.
stage=$(cd "$(dirname "$exe")/.." && pwd)
cp -a "$stage" "$work/tree"
touched=Textures/cursors/normalCursor
touch -d "@$(($(date +%s) + 2))" "$work/tree/Grimvale/Assets/$touched.tga"
run_case tree "$work/tree/Grimvale/$(basename "$exe")" $'r_width 640\nr_height 480' 'true' ||
  { echo "FAIL: a start on a touched tree"; failed=1; }
built=$(grep -F "Created compressed texture" "$work/tree/Zornhold/User/log.txt")
if [ "$built" != "Created compressed texture $touched.ctx" ]; then
  echo "FAIL: the touched tree built: ${built:-nothing}"
  failed=1
elif [ ! -s "$work/tree/Zornhold/Assets/$touched.ctx" ]; then
  echo "FAIL: no $touched.ctx in the user's override folder"
  failed=1
elif ! cmp -s "$work/tree/Grimvale/Assets/$touched.ctx" "$stage/Grimvale/Assets/$touched.ctx"; then
  echo "FAIL: the installed $touched.ctx changed"
  failed=1
fi

# 5. The console drawn. The screenshot's rows are the window's from the third down.
run_case console "$exe" $'r_width 640\nr_height 480\nr_screenshotType 2\nautoBuildTextures 0\ndrawUI 0' '
  shot=$USER_DIR/Screenshots
  # A pause after the console key (it opens at the next frame) and after the typing.
  "$PROBE" key $1 41 && sleep 2 && "$PROBE" type $1 abc && sleep 1 && "$PROBE" key $1 88 ||
    { echo "the keys could not be sent"; return 1; }
  wait_for_file "$shot/ss0000.tga" 20 || { echo "F12 wrote no ss0000.tga"; return 1; }
  "$IMAGETOOL" golden "$shot/ss0000.tga" "$CONSOLE_GOLDEN" "$OUTDIR" console_input 8 0,0,638,214 33,214,20,20' ||
  { echo "FAIL: the console"; failed=1; }

[ $failed -eq 0 ] && echo "screenshot smoke: F12 wrote TGA and PNG screenshots, generateTextures its images, only a touched texture was built, and the console shows what is typed"
exit $failed
