#!/usr/bin/env bash
# The hot bar and the inventory in the real program: on an X server of its own,
# with the saves of savedump make-save (the Warden Aldra: a pack in the first
# bag place, a healing draught in the pack, a hatchet in the hand) loaded by
# "start both 1". The inventory key I opens the inventory; a right click on the
# first bag place opens "bag0"; two clicks put the draught on the first place
# of the hot bar, two take the hatchet out of the hand into the main bag (a
# screenshot shows the hand empty) and two more put it back. The F12 screenshot matches its golden in the
# inventory's rectangle and on the hot bar; the hot key 1 uses the draught, and
# the next screenshot shows the hot bar's place ran out. Before each screenshot the
# pointer rests on the inventory panel, away from the tooltips of its places. SIGTERM ends the
# program with status 0 and no error line in its log.
#   item_slots_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
source "$(dirname "$0")/savedgame.sh" "$@"
saved_game item-slots

in_x_session '
    source "$HELPERS"
    # click X Y BUTTON, then a pause for the frame and the server to answer.
    click() { "$PROBE" click $win "$1" "$2" "$3" || fail "the click at $1 $2 could not be sent"; sleep 1; }
    # The pointer onto the inventory panel beside its places, where no tooltip shows.
    rest() { "$PROBE" move $win 625 372 || fail "the pointer could not be moved"; sleep 1; }
    start_program
    console "start both 1" || fail "the start could not be typed"
    sleep 4
    "$PROBE" key $win 23 || fail "the inventory key could not be sent"
    sleep 1
    # The first bag place, then the draught in the open bag onto the first hot-bar place.
    click 480 142 1
    click 198 318 0
    click 158 458 0
    # The hatchet from the hand into the main bag, then back into the hand.
    click 360 142 0
    click 394 186 0
    # The hand empty and the hatchet in the main bag: the server took the move.
    rest
    shoot ss0000 item_slots_hand_empty 12 0,0,640,40 0,40,330,398 630,40,10,398 330,378,300,60 0,438,640,42 \
      330,250,30,70 share:0.003
    click 394 186 0
    click 360 142 0
    # Only the inventory and the hot bar are compared; the game, the open bag and the fading messages
    # that reach over the inventory from the left are left out.
    rest
    shoot ss0001 item_slots_inventory 12 0,0,640,40 0,40,330,398 630,40,10,398 330,378,300,60 0,438,138,42 \
      502,438,138,42 330,250,30,70 share:0.003
    "$PROBE" key $win 2 || fail "the hot key 1 could not be sent"
    sleep 2
    shoot ss0002 item_slots_used 12 0,0,640,438 0,438,138,42 502,438,138,42 share:0.003
    end_on_sigterm
    exit 0' || exit 1
echo "item slots smoke: the inventory opened on its key, the draught went onto the hot bar and was used, and the hatchet left the hand and came back"
