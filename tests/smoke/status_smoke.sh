#!/usr/bin/env bash
# The player's status panel in a game of the real program: on an X server of
# its own, with the profile "Smoke" (made by savedump) and user.cfg choosing
# the Warden in the World, a click on "New Game", the name "Aldra" typed into
# the new-game screen and Enter start a single-player game. The F12
# screenshot's status rows (name and title, class, area, bags, kills) match their
# golden, what the translucent panel lets through of the world behind it let
# off; after "reloadMenus" at the console the panel still shows and matches
# again. SIGTERM ends the program with status 0 and no error line in
# its log.
#   status_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
savedump=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/status-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/Zornhold/User
mkdir -p "$user/chars"
printf '%s\n' "r_width 640" "r_height 480" "r_screenshotType 2" "autoBuildTextures 0" "developer 1" \
  "UserName \"Smoke\"" "PlayerClass \"ClassWarden\"" "WorldName \"World\"" "CovenantDifficultyLevel \"Average\"" \
  "WorldDifficultyLevel \"Normal\"" >"$user/user.cfg"
"$savedump" new-profile "$user/chars/Smoke.usr" Smoke || { echo "FAILED: savedump wrote no profile"; exit 1; }

XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden OUTDIR=$outdir \
  HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    # "New Game" is the first button of the main menu (240..400 x 170..202).
    "$PROBE" click $win 320 186 0 || fail "the click on New Game could not be sent"
    sleep 1
    # The name field has the focus; Enter in it runs Start.
    "$PROBE" type $win "Aldra" && "$PROBE" key $win 28 || fail "the name could not be typed"
    sleep 6
    # The pointer off the panel, so no tooltip shows.
    "$PROBE" move $win 600 20 || fail "the pointer could not be moved"
    sleep 1
    # Only the rows of name, class, area, bags, covenant and kills are compared: the game time
    # runs, the quest notice beside the bags blinks and the world around the panel moves. Behind the
    # panel the ground differs from start to start, as every new world does (grass,
    # dirt, a road or a pond), and the town folk walk by; the panel fill lets a
    # fifth of it through, up to 51 a channel: backdrop:51 lets that off where the
    # panel is dark, and the texts and pictures over it are held to 12.
    shoot ss0000 status_panel 12 backdrop:51 224,0,416,480 0,138,224,342 0,0,224,8 0,0,10,138 218,0,6,138 0,62,224,18 150,80,74,18
    console "reloadMenus" || fail "reloadMenus could not be typed"
    sleep 2
    shoot ss0001 status_panel 12 backdrop:51 224,0,416,480 0,138,224,342 0,0,224,8 0,0,10,138 218,0,6,138 0,62,224,18 150,80,74,18
    end_on_sigterm
    exit 0' || exit 1
echo "status smoke: a game started from the new-game screen shows the status panel, also after reloadMenus"
