#!/usr/bin/env bash
# A newcomer sees the game's figures drawn: on an X server of its own, the
# saves of savedump make-save are loaded with "start both 1" and the game is
# held with "paused 1". The F12 screenshot shows the Warden among the town
# folk with their shadows and matches its golden; the news lines, which come
# as the rival covenants (made anew at each start) fare, the mini map and the
# status panel (its quest notice blinks) are left out. SIGTERM ends the program with status 0 and no error line.
#   entity_drawing_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
savedump=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/entity-drawing-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/Zornhold/User
"$savedump" make-save --seed 1 "$user" || { echo "FAILED: savedump made no saves"; exit 1; }
printf '%s\n' "r_width 640" "r_height 480" "r_screenshotType 2" "autoBuildTextures 0" "developer 1" \
  "UserName \"Smoke\"" "PlayerName \"Aldra\"" >"$user/user.cfg"

XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden OUTDIR=$outdir \
  HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_paused_game
    shoot ss0000 entity_drawing_town 12 0,160,420,240 512,0,128,128 0,0,230,122 share:0.01
    end_on_sigterm
    exit 0' || exit 1
echo "entity drawing smoke: the paused game showed the Warden and the town folk as the golden does"
