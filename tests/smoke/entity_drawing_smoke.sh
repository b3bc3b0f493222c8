#!/usr/bin/env bash
# A newcomer sees the game's figures drawn: on an X server of its own, the
# saves of savedump make-save are loaded with "start both 1" and the game is
# held with "paused 1". The F12 screenshot shows the Warden among the town
# folk with their shadows and matches its golden; the news lines, which come
# as the rival covenants (made anew at each start) fare, the mini map and the
# status panel (its quest notice blinks) are left out. SIGTERM ends the program with status 0 and no error line.
#   entity_drawing_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
source "$(dirname "$0")/savedgame.sh" "$@"
saved_game entity-drawing

in_x_session '
    source "$HELPERS"
    start_paused_game
    shoot ss0000 entity_drawing_town 12 0,160,420,240 512,0,128,128 0,0,230,138 share:0.01
    end_on_sigterm
    exit 0' || exit 1
echo "entity drawing smoke: the paused game showed the Warden and the town folk as the golden does"
