#!/usr/bin/env bash
# The main menu of the real program answers the mouse, on an X server of its
# own with a user folder of its own: the menu shows (F12 against its golden),
# a click on "Options" pushes the options page (its golden), Escape pops it
# (the main menu's golden again), and a click on "Quit" ends the program with
# status 0 and no error line in log.txt.
#   menu_smoke.sh GRIMVALE XPROBE IMAGETOOL
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/menu-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Zornhold/User"
printf '%s\n' r_width\ 640 r_height\ 480 r_screenshotType\ 2 autoBuildTextures\ 0 >"$work/Zornhold/User/user.cfg"

XDG_DATA_HOME=$work USER_DIR=$work/Zornhold/User EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden \
  OUTDIR=$outdir HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    # The pointer off every button, so no hover image shows.
    "$PROBE" move $win 20 20 || fail "the pointer could not be moved"
    sleep 1
    shoot ss0000 main_menu
    # "Options" is the second button (240..400 x 215..247).
    "$PROBE" click $win 320 231 0 || fail "the click could not be sent"
    "$PROBE" move $win 20 20
    sleep 0.5
    shoot ss0001 options_menu
    "$PROBE" key $win 1 || fail "Escape could not be sent"
    sleep 0.5
    shoot ss0002 main_menu
    # "Quit" is the fourth (240..400 x 305..337).
    "$PROBE" click $win 320 321 0 || fail "the click could not be sent"
    wait_for_clean_exit
    exit 0' || exit 1
echo "menu smoke: the main menu shows, Options opens on a click and closes on Escape, Quit ends the program"
