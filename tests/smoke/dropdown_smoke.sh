#!/usr/bin/env bash
# A drop-down box of the options page in the real program, on an X server of
# its own with a user folder of its own: a click on "Options" shows the page,
# a click on the speaker box opens its list (F12 against its golden), a click
# on "Mono" picks it and closes the list (the page's golden with the box
# showing "Mono"), Back and Quit end the program with status 0, and user.cfg
# then holds s_speakerType 2.
#   dropdown_smoke.sh GRIMVALE XPROBE IMAGETOOL
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/dropdown-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Zornhold/User"
printf '%s\n' r_width\ 640 r_height\ 480 r_screenshotType\ 2 autoBuildTextures\ 0 >"$work/Zornhold/User/user.cfg"

XDG_DATA_HOME=$work USER_DIR=$work/Zornhold/User EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden \
  OUTDIR=$outdir HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    "$PROBE" move $win 20 20 || fail "the pointer could not be moved"
    sleep 1
    # "Options" is the main menu'"'"'s second button (240..400 x 215..247).
    "$PROBE" click $win 320 231 0 || fail "the click could not be sent"
    sleep 0.5
    # The speaker box stands at (516, 210), 116 x 20; open, its rows of 20 follow from y 230.
    "$PROBE" click $win 574 220 0 || fail "the click could not be sent"
    "$PROBE" move $win 20 20
    sleep 0.5
    shoot ss0000 options_speakers_open
    # "Mono" is the third row.
    "$PROBE" click $win 560 280 0 || fail "the click could not be sent"
    "$PROBE" move $win 20 20
    sleep 0.5
    shoot ss0001 options_speakers_mono
    # "Back" (240..400 x 380..412), then the main menu'"'"'s "Quit" (240..400 x 305..337).
    "$PROBE" click $win 320 396 0 || fail "the click could not be sent"
    sleep 0.5
    "$PROBE" click $win 320 321 0 || fail "the click could not be sent"
    wait_for_clean_exit
    grep -qxE "s_speakerType \"?2\"?" "$USER_DIR/user.cfg" || fail "user.cfg does not hold s_speakerType 2"
    exit 0' || exit 1
echo "dropdown smoke: the options page opens its speaker box, Mono is picked, and user.cfg keeps it after Quit"
