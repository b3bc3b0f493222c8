#!/usr/bin/env bash
# The model editor in the real program, on an X server of its own with a user
# folder of its own: "modelEditor 1" at the console, the figure picked in the
# model list, the sword in the attachment list and shown, the next tag turned
# by 18 yaw steps and the animation held on its last frame, the tags saved
# into the user asset override folder (the installed tag file untouched), the
# editor against its golden (F12), "modelEditor 0" back to the main menu (its
# golden), and SIGTERM ending the program with no error line in log.txt.
#   model_editor_smoke.sh GRIMVALE XPROBE IMAGETOOL
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/model-editor-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Zornhold/User"
printf '%s\n' r_width\ 640 r_height\ 480 r_screenshotType\ 2 autoBuildTextures\ 0 >"$work/Zornhold/User/user.cfg"
installed=$(dirname "$exe")/Assets/Models/Figure/figure.tag
cp "$installed" "$work/installed.tag"

XDG_DATA_HOME=$work USER_DIR=$work/Zornhold/User EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden \
  OUTDIR=$outdir HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    click() { "$PROBE" click $win "$1" "$2" 0 || fail "the click at $1 $2 could not be sent"; sleep 0.4; }
    saved="$USER_DIR/../Assets/Models/Figure/figure.tag"
    start_program
    "$PROBE" move $win 20 20 || fail "the pointer could not be moved"
    sleep 1
    console "modelEditor 1" || fail "the console line could not be typed"
    sleep 1
    # The model list at (4, 50) shows Models/Figure: the figure is its first box, 64 high.
    click 36 82
    # Attach (the second button of the top row), then the sword, second in Models/Items, and Show attachment.
    click 92 14
    click 36 150
    click 502 160
    # The tag column from (494, 176), two buttons of 66 x 20 a row every 24: the next tag, then Yaw left.
    click 597 186
    for _ in $(seq 1 18); do "$PROBE" click $win 527 306 0 || fail "Yaw left could not be clicked"; sleep 0.15; done
    sleep 0.5
    # Closer (Zoom in sixteen times, from 1.0 to 0.2) and lower (Down three times), under the top rows.
    for _ in $(seq 1 16); do "$PROBE" click $win 192 38 0 || fail "Zoom in could not be clicked"; sleep 0.15; done
    for _ in $(seq 1 3); do "$PROBE" click $win 444 38 0 || fail "Down could not be clicked"; sleep 0.15; done
    # Once: the idle plays to its end and holds its last frame.
    click 404 14
    sleep 3
    click 527 378
    wait_for_file "$saved" 10 || fail "Save tags wrote no figure.tag in the user override folder"
    # A quarter turn about z, within what the steps through the moving pose round off.
    grep -E "^Overhead Head 0\.000000 0\.000000 9\.000000 0\.70[0-9]+ -?0\.000[0-9]+ -?0\.000[0-9]+ -?0\.70[0-9]+$" \
      "$saved" ||
      fail "the Overhead line does not hold the quarter turn: $(cat "$saved")"
    grep -q "^WeaponTag RHand" "$saved" || fail "the weapon tag was not saved as it was: $(cat "$saved")"
    "$PROBE" move $win 460 470
    sleep 1
    shoot ss0000 model_editor_tag
    console "modelEditor 0" || fail "the console line could not be typed"
    "$PROBE" move $win 20 20
    sleep 1
    shoot ss0001 main_menu
    end_on_sigterm
    exit 0' || exit 1
cmp -s "$installed" "$work/installed.tag" || { echo "FAILED: the installed figure.tag changed"; exit 1; }
echo "model editor smoke: the figure with the sword on its next tag, turned a quarter and saved into the user override folder, then back to the main menu"
