#!/usr/bin/env bash
# The real program saves its first game and starts it again: on an X server
# of its own with a user folder holding the profile "Smoke" (made by savedump)
# and user.cfg naming the Warden "Aldra" in the World. "start both 0" typed at
# the console enters the game, an F12 screenshot is taken after 5 s and
# "saveAndExit" writes chars/Smoke.chr and chars/Smoke.wld, which savedump
# reads as the level-1 Warden Aldra. A second run types "start both 1": its
# screenshot matches the first within the golden helper's tolerance, and no
# run writes an error line into log.txt.
#   character_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
savedump=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/character-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/Zornhold/User
mkdir -p "$user/chars"
# Before each run: the program writes back only the settings it keeps.
configure() {
  printf '%s\n' "r_width 640" "r_height 480" "r_screenshotType 2" "autoBuildTextures 0" "developer 1" \
    "UserName \"Smoke\"" "PlayerName \"Aldra\"" "PlayerClass \"ClassWarden\"" "WorldName \"World\"" \
    "CovenantDifficultyLevel \"Average\"" "WorldDifficultyLevel \"Normal\"" >"$user/user.cfg"
}
"$savedump" new-profile "$user/chars/Smoke.usr" Smoke || { echo "FAILED: savedump wrote no profile"; exit 1; }

# run START SHOT REFERENCE: one session that starts the game with START, takes
# the screenshot SHOT (against REFERENCE's folder when given) and saves and exits.
run() {
  configure
  XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=${3:-} OUTDIR=$outdir \
    HELPERS=$here/xsession.sh START=$1 SHOT=$2 SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null \
    LP_NUM_THREADS=${LP_NUM_THREADS:-1} timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      source "$HELPERS"
      start_program
      console "$START" || fail "the start could not be typed"
      sleep 5
      if [ -n "$GOLDEN" ]; then
        # The news lines at the left come as the rival covenants fare, and the
        # mini map marks the town people where they stroll, which two runs need
        # not share: both are left out. The drawn figures idle and stroll too:
        # a small share of the pixels may differ.
        shoot "$SHOT" "$SHOT" 12 0,200,420,200 512,0,128,128 share:0.03
      else
        "$PROBE" key $win 88 || fail "the screenshot key could not be sent"
        wait_for_file "$USER_DIR/Screenshots/$SHOT.tga" 20 || fail "the screenshot key wrote no $SHOT.tga"
        sleep 0.3
      fi
      console saveAndExit || fail "saveAndExit could not be typed"
      sleep 2
      kill -TERM $pid
      for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
      kill -0 $pid 2>/dev/null && fail "did not end on SIGTERM"
      wait $pid
      status=$?
      pid=""
      [ $status -eq 0 ] || fail "exit status $status"
      if grep -inE "error|couldn.t|could not|cannot|failed|unknown|not found" "$USER_DIR/log.txt"; then
        fail "an error line in log.txt"
      fi
      exit 0'
}

run "start both 0" ss0000 || exit 1
for f in Smoke.chr Smoke.wld; do
  [ -s "$user/chars/$f" ] || { echo "FAILED: saveAndExit wrote no chars/$f"; exit 1; }
done
out=$("$savedump" character "$user/chars/Smoke.chr") || { echo "FAILED: savedump does not read the character"; exit 1; }
head -8 <<<"$out"
for line in "name Aldra" "class ClassWarden" "level 1"; do
  grep -qx "$line" <<<"$out" || { echo "FAILED: the character is not '$line'"; exit 1; }
done
first_place=$(grep '^position ' <<<"$out")
mkdir -p "$work/first"
cp "$user/Screenshots/ss0000.tga" "$work/first/ss0000.tga"
rm -f "$user/Screenshots/"*.tga
run "start both 1" ss0000 "$work/first" || exit 1
out=$("$savedump" character "$user/chars/Smoke.chr") || { echo "FAILED: savedump does not read the character"; exit 1; }
[ "$(grep '^position ' <<<"$out")" = "$first_place" ] || { echo "FAILED: the loaded character moved"; exit 1; }
echo "character smoke: the first game was saved as the level-1 Warden Aldra and started again where it was"
