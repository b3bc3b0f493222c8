#!/usr/bin/env bash
# The area editor in the real program, on an X server of its own with a user
# folder of its own: "editor 1" at the console, a new area and block, tiles
# painted by clicks and a drag, the crate placed turned, saved as smoke.ara
# through the save-as picker into Levels/ of the user's asset override folder
# (the installed assets untouched), opened and saved again to the same bytes,
# the whole level filled and shown (F12 against its golden), "editorExit",
# and SIGTERM ending the program with no error line in log.txt.
#   editor_smoke.sh GRIMVALE XPROBE IMAGETOOL
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/editor-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Zornhold/User"
printf '%s\n' r_width\ 640 r_height\ 480 r_screenshotType\ 2 autoBuildTextures\ 0 >"$work/Zornhold/User/user.cfg"
installed=$(dirname "$exe")/Assets/Levels
before=$(ls "$installed" | sort | tr '\n' ' ')

XDG_DATA_HOME=$work USER_DIR=$work/Zornhold/User EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden \
  OUTDIR=$outdir HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    click() { "$PROBE" click $win "$1" "$2" "${3:-0}" || fail "the click at $1 $2 could not be sent"; sleep 0.4; }
    saved="$USER_DIR/../Assets/Levels/smoke.ara"
    start_program
    "$PROBE" move $win 20 20 || fail "the pointer could not be moved"
    sleep 1
    console "editor 1" || fail "the console line could not be typed"
    sleep 1
    # The top row: New, Open, Save, Save as, Textures, Objects, Fill, Exit, 74 wide every 78 from x 4.
    click 41 14
    # The block column: New at (494, 32).
    click 528 41
    click 353 14
    # The first texture of the list at (4, 50), its boxes 64 high.
    click 36 82
    "$PROBE" move $win 320 240
    sleep 0.3
    click 320 240
    click 344 240
    "$PROBE" drag $win 290 300 390 300 0 || fail "the drag could not be sent"
    sleep 0.5
    # Objects: the second model of the list is the crate, turned a step right, then placed.
    click 431 14
    click 36 150
    click 113 462
    click 300 210
    # Save as: the picker at (170, 100), 300 x 260: its name field, then Ok.
    click 275 14
    click 275 340
    "$PROBE" type $win "smoke.ara" || fail "the file name could not be typed"
    sleep 0.3
    click 345 352
    wait_for_file "$saved" 10 || fail "Save as wrote no Levels/smoke.ara in the user override folder"
    cp "$saved" "$USER_DIR/../first.ara"
    grep -q "breakableCrate" "$saved" || fail "the crate is not in smoke.ara"
    grep -q "^Textures/Tiles/" "$saved" || fail "no painted tile in smoke.ara"
    # Open: the picker lists Levels; smoke is its seventh row (rows of 15 under a header of 30).
    click 119 14
    "$PROBE" click $win 250 227 0 && "$PROBE" click $win 250 227 0 || fail "the row could not be clicked"
    sleep 1
    click 197 14
    sleep 0.5
    cmp -s "$saved" "$USER_DIR/../first.ara" || fail "smoke.ara opened and saved again changed its bytes"
    # The whole level of a new area, filled with the chosen texture.
    click 41 14
    click 500 438
    click 509 14
    "$PROBE" move $win 560 300
    sleep 1
    # The down arrow of the object list blinks while more models lie below, so it is left out.
    shoot ss0000 editor_whole_level 12 128,424,24,26
    console "editorExit" || fail "the console line could not be typed"
    sleep 1
    end_on_sigterm
    exit 0' || exit 1
after=$(ls "$installed" | sort | tr '\n' ' ')
[ "$before" = "$after" ] || { echo "FAILED: the installed Levels changed: $after"; exit 1; }
echo "editor smoke: an area painted, with the crate, saved as smoke.ara into the user override folder, reopened and saved to the same bytes, the whole level shown"
