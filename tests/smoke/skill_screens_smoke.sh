#!/usr/bin/env bash
# The skill tree and the item labels in the real program: on an X server of its
# own, with the saves of savedump make-save --skill-points 1 (the Warden Aldra
# with one skill point left, a healing draught in the pack) loaded by "start
# both 1". The key K opens the first skill tree and its button the second; a
# click on "Raise a skill" and one on Second Wind spend the point, and the F12
# screenshot matches its golden in the tree's rectangle (Second Wind at level
# 1, no points left). Then the draught is
# taken out of the open pack and put on the ground; while Alt is held its label
# stands over it, as the screenshot of the label's place shows. SIGTERM ends the program with status 0 and no
# error line in its log.
#   skill_screens_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
source "$(dirname "$0")/savedgame.sh" "$@"
saved_game skill-screens --skill-points 1

in_x_session '
    source "$HELPERS"
    click() { "$PROBE" click $win "$1" "$2" "$3" || fail "the click at $1 $2 could not be sent"; sleep 1; }
    start_program
    console "start both 1" || fail "the start could not be typed"
    sleep 4
    "$PROBE" key $win 37 || fail "the skills key could not be sent"
    sleep 1
    # The second tree, the raising mode, then Second Wind at the top of the tree.
    click 255 144 0
    click 240 362 0
    click 160 223 0
    sleep 1
    # The pointer on the panel, where no tooltip shows; only the tree is compared.
    "$PROBE" move $win 30 320 || fail "the pointer could not be moved"
    sleep 1
    shoot ss0000 skill_tree_raised 12 0,0,640,130 0,130,10,350 310,130,330,350 0,380,640,100 share:0.003
    # The key closes the first tree; the button closes the second.
    click 255 144 0
    "$PROBE" key $win 37 || fail "the skills key could not be sent again"
    sleep 1
    # The pack, the draught taken out of it and put on the ground beside the player.
    "$PROBE" key $win 23 || fail "the inventory key could not be sent"
    sleep 1
    click 480 142 1
    click 198 318 0
    click 250 300 0
    sleep 1
    "$PROBE" key $win 23 || fail "the inventory key could not be sent again"
    "$PROBE" move $win 600 470 || fail "the pointer could not be moved away"
    sleep 1
    "$PROBE" hold $win 56 || fail "Alt could not be held"
    sleep 1
    # Only the label itself: the world behind it moves and the messages come and go. The
    # view follows the player to where the draught was put down, which a slow build may
    # still be walking to.
    shoot_until ss0001 item_label_held 10 12 0,0,640,186 0,186,280,294 414,186,226,294 280,207,134,273 share:0.1
    "$PROBE" release $win 56 || fail "Alt could not be let up"
    sleep 1
    end_on_sigterm
    exit 0' || exit 1
echo "skill screens smoke: the raising mode and a click raised Second Wind, and the dropped draught showed its label while Alt was held"
