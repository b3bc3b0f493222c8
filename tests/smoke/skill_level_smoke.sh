#!/usr/bin/env bash
# A debugging command of the real program at its console, in a game: on an X
# server of its own, with the profile "Smoke" (made by savedump) and user.cfg
# naming the Warden "Aldra" in the World, "start both 0" enters the game and
# "calculateSkillLevel 1 10" is typed at the console. The newcomer sees
# "Skill level = 4" as the last output row of the open console: the F12
# screenshot matches its golden on that row. The line is in log.txt, and
# SIGTERM ends the program with status 0 and no error line in its log.
#   skill_level_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
savedump=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/skill-level-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/Zornhold/User
mkdir -p "$user/chars"
printf '%s\n' "r_width 640" "r_height 480" "r_screenshotType 2" "autoBuildTextures 0" "developer 1" \
  "UserName \"Smoke\"" "PlayerName \"Aldra\"" "PlayerClass \"ClassWarden\"" "WorldName \"World\"" \
  "CovenantDifficultyLevel \"Average\"" "WorldDifficultyLevel \"Normal\"" >"$user/user.cfg"
"$savedump" new-profile "$user/chars/Smoke.usr" Smoke || { echo "FAILED: savedump wrote no profile"; exit 1; }

XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden OUTDIR=$outdir \
  HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    console "start both 0" || fail "the start could not be typed"
    sleep 5
    # The console stays open for the screenshot: its last output row is compared,
    # the rows above it, the bar, the input row and the game below are left out.
    "$PROBE" key $win 41 && sleep 2 && "$PROBE" type $win "calculateSkillLevel 1 10" && "$PROBE" key $win 28 ||
      fail "the command could not be typed"
    sleep 1
    shoot ss0000 skill_level_row 12 0,0,640,196 620,196,20,18 0,214,640,266
    "$PROBE" key $win 41 || fail "the console key could not be sent"
    sleep 1
    kill -TERM $pid
    for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && fail "did not end on SIGTERM"
    wait $pid
    status=$?
    pid=""
    [ $status -eq 0 ] || fail "exit status $status"
    grep -qxF "Skill level = 4" "$USER_DIR/log.txt" || fail "log.txt holds no line Skill level = 4"
    if grep -inE "error|couldn.t|could not|cannot|failed|unknown|not found" "$USER_DIR/log.txt"; then
      fail "an error line in log.txt"
    fi
    exit 0' || exit 1
echo "skill level smoke: the console of a game showed Skill level = 4 on its last row and in log.txt"
