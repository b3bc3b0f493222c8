#!/usr/bin/env bash
# The covenants' relations screen in the real program: on an X server of its
# own, the saves of savedump make-save with three rival covenants and a purse of
# two gold are loaded by "start both 1". The Relations key R opens the screen;
# a click on the crest of covenant 0 at its place on the circle opens its
# diplomacy page; "Trade", the player purse row and the gold dialog put 1 gold
# into the offer, and "Give as a gift" offers it, after which the response page
# shows the answer the server sent. The rival covenants are made anew at each
# start, three to six of them, so their crests, names and lines (the circle,
# right of the legend) and the selected crest and name are left out of the
# goldens, and covenant 0 is clicked at its place for each count: the one after
# the player covenant on top, going left (places of other counts hit no crest
# or the same one).
# SIGTERM ends the program with status 0 and no error line in its log.
#   relations_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
source "$(dirname "$0")/savedgame.sh" "$@"
# All three legend lines drawn whatever lines the covenants have.
extra_cfg=("rel_simplify 0")
saved_game relations --covenants 3 --money 20000

in_x_session '
    source "$HELPERS"
    # click X Y BUTTON, then a pause for the frame and the server to answer.
    click() { "$PROBE" click $win "$1" "$2" "$3" || fail "the click at $1 $2 could not be sent"; sleep 1; }
    start_program
    console "start both 1" || fail "the start could not be typed"
    sleep 4
    "$PROBE" key $win 19 || fail "the Relations key could not be sent"
    sleep 1
    shoot ss0000 relations_screen 12 165,40,475,440 share:0.005
    # Covenant 0 after the player covenant at the top: its crest centre for 4, 5, 6 and 7 covenants.
    for place in "200 240" "207 204" "220 175" "233 156"; do click $place 0; done
    shoot ss0001 relations_diplomacy 12 0,56,170,108 170,60,460,60 share:0.003
    click 80 212 0
    # The gold row of the players side opens the gold dialog.
    click 180 150 0
    click 350 211 0
    "$PROBE" key $win 14 || fail "the backspace could not be sent"
    "$PROBE" type $win "1" || fail "the gold could not be typed"
    sleep 1
    click 267 288 0
    sleep 1
    click 80 268 0
    sleep 2
    # The answer of the server is the text at the top of the response page, compared as a player reads it.
    shoot ss0002 relations_response 12 0,56,170,108 share:0.003
    end_on_sigterm
    exit 0' || exit 1
echo "relations smoke: the Relations key opened the screen, a crest opened its covenant, and its answer to a gift of 1 gold was shown"
