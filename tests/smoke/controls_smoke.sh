#!/usr/bin/env bash
# The controls that edit a value in the real program, on an X server of its
# own with a user folder of its own:
#   1. On "Options" a click at three quarters of the music slider's width and
#      one on the damage numbers' box; after Quit user.cfg holds both values.
#   2. On its "Keys" page "Set" shows the capture; the console key passes it
#      (the console opens over it and takes what is typed), then F11 binds the
#      screenshot: the press that binds takes no screenshot, user.cfg holds
#      the binding, F11 then writes one (the page showing F11 in its row,
#      against its golden) and F12 no longer does.
#   3. The credits text scrolls a line with the wheel over it (both goldens,
#      the bar's blinking down arrow left out).
#   4. Key 41 opens the console over the main menu; its screenshot shows it
#      with its bar (golden, the line area and the caret left out: the lines
#      name the start's folders and reach under the bar's left edge).
#   controls_smoke.sh GRIMVALE XPROBE IMAGETOOL
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/controls-smoke-images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/Zornhold/User
mkdir -p "$user"
printf '%s\n' r_width\ 640 r_height\ 480 r_screenshotType\ 2 autoBuildTextures\ 0 >"$user/user.cfg"

XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden \
  OUTDIR=$outdir HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    shots=$USER_DIR/Screenshots
    start_program
    "$PROBE" move $win 20 20 || fail "the pointer could not be moved"
    sleep 1
    # "Options" (240..400 x 215..247); its music slider spans 300..500 x 210..230,
    # the damage numbers box 200..216 x 280..296 (ticked by default).
    "$PROBE" click $win 320 231 0 && sleep 0.5 &&
      "$PROBE" click $win 450 220 0 && "$PROBE" click $win 208 288 0 || fail "the clicks could not be sent"
    sleep 0.5
    # "Keys" (60..220 x 380..412), then its row'"'"'s "Set" (450..540 x 148..180).
    "$PROBE" click $win 140 396 0 && sleep 0.5 && "$PROBE" click $win 495 164 0 || fail "the clicks could not be sent"
    sleep 0.5
    # The console key passes the waiting capture: the console opens over it and
    # takes what is typed, so the capture still waits for F11 below.
    "$PROBE" key $win 41 && sleep 2 && "$PROBE" type $win abc && sleep 0.5 && "$PROBE" key $win 41 ||
      fail "the console keys could not be sent"
    sleep 1
    "$PROBE" key $win 87 || fail "F11 could not be sent"
    sleep 1
    [ -e "$shots/ss0000.tga" ] && fail "the press that bound F11 took a screenshot"
    grep -qxF "VirtualKey VirtualTakeScreenshot \"F11\"" "$USER_DIR/user.cfg" || fail "user.cfg holds no F11 binding"
    "$PROBE" move $win 20 20
    sleep 0.5
    SHOT_KEY=87
    shoot ss0000 keys_page
    "$PROBE" key $win 88 || fail "F12 could not be sent"
    sleep 1
    [ -e "$shots/ss0001.tga" ] && fail "F12 still takes screenshots"
    # Escape leaves the page; "Back" (240..400 x 380..412) keeps the options.
    "$PROBE" key $win 1 && sleep 0.5 && "$PROBE" click $win 320 396 0 || fail "the keys could not be sent"
    sleep 0.5
    # "Credits" (240..400 x 260..292); its text fills 120..520 x 130..360.
    "$PROBE" click $win 320 276 0 && "$PROBE" move $win 320 245 || fail "the click could not be sent"
    sleep 0.5
    # The bar'"'"'s down arrow (504..520 x 344..360) blinks while lines lie below: left out.
    shoot ss0001 credits_page 12 498,336,28,28
    "$PROBE" wheel $win 320 245 down || fail "the wheel could not be turned"
    sleep 0.5
    shoot ss0002 credits_scrolled 12 498,336,28,28
    "$PROBE" key $win 1 || fail "Escape could not be sent"
    "$PROBE" move $win 20 460
    sleep 0.5
    # The console opens at the next frame. Its lines (they name the start'"'"'s
    # folders) and the blinking caret are left out; the bar at the right is not.
    "$PROBE" key $win 41 || fail "the console key could not be sent"
    sleep 2
    shoot ss0003 console_bar 12 0,0,624,214 0,214,64,24
    "$PROBE" key $win 41 || fail "the console key could not be sent"
    sleep 1
    # "Quit" (240..400 x 305..337).
    "$PROBE" click $win 320 321 0 || fail "the click could not be sent"
    wait_for_clean_exit
    exit 0' || exit 1

failed=0
for line in "s_volumeMusic 0.750000" "ui_showDamageNumbers 0" "VirtualKey VirtualTakeScreenshot \"F11\""; do
  grep -qxF "$line" "$user/user.cfg" || { echo "FAIL: user.cfg after Quit holds no line $line"; failed=1; }
done
[ $failed -eq 0 ] || { sed 's/^/  user.cfg: /' "$user/user.cfg"; exit 1; }
echo "controls smoke: the slider and the box are kept in user.cfg, F11 bound on the Keys page takes the screenshots, the credits scroll with the wheel, the console shows its bar"
