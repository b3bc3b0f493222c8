#!/usr/bin/env bash
# The two maps of a game: on an X server of its own, the saves of savedump
# make-save are loaded with "start both 1" and held with "paused 1". The F12
# screenshot's mini map (its 128 x 128 corner at the top right) matches its
# golden; "drawWorldMap 1" typed at the console shows the world map, whose
# screenshot matches its golden. The rival covenants are made anew at each
# start: their marks may differ by a small share of pixels, and the legend
# and the news lines are left out (the rows at the left from y 120 to 400), as are the scroll bars' blinking arrows and the status panel with its blinking quest notice.
# SIGTERM ends the program with status 0 and no error line.
#   maps_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
source "$(dirname "$0")/savedgame.sh" "$@"
saved_game maps

in_x_session '
    source "$HELPERS"
    start_paused_game
    # All but the mini map left out.
    shoot ss0000 maps_minimap 12 0,0,512,480 512,128,128,352 share:0.03
    console "drawWorldMap 1" || fail "drawWorldMap could not be typed"
    sleep 1
    shoot ss0001 maps_worldmap 12 0,120,420,280 600,0,40,24 600,456,40,24 0,0,230,138 share:0.005
    end_on_sigterm
    exit 0' || exit 1
echo "maps smoke: the paused game showed the mini map and the world map as their goldens do"
