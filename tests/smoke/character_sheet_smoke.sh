#!/usr/bin/env bash
# The character sheet in the real program: on an X server of its own, the saves
# of savedump make-save (the Warden Aldra) are loaded with "start both 1" and
# held with "paused 1"; the key C opens the sheet, whose rectangle in the F12
# screenshot matches its golden (the rest of the screen is left out), and the
# pointer moved onto Strength shows its tooltip, which matches its golden too.
# SIGTERM ends the program with status 0 and no error line in its log.
#   character_sheet_smoke.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
source "$(dirname "$0")/savedgame.sh" "$@"
saved_game character-sheet

in_x_session '
    source "$HELPERS"
    start_paused_game
    "$PROBE" key $win 46 || fail "the character key could not be sent"
    sleep 1
    # Only the sheet, at 4,126 and 300 by 258, is compared.
    shoot ss0000 character_sheet_open 12 0,0,640,126 0,126,4,258 304,126,336,258 0,384,640,96 share:0.003
    # The mouse on the name Strength: the help pop-up frames its long tooltip over the sheet. The
    # box lets the fading messages behind it show through where it reaches past the sheet: left out.
    "$PROBE" move $win 62 178 || fail "the pointer could not be moved"
    sleep 1
    shoot ss0001 character_sheet_tooltip 12 0,0,640,126 0,126,4,258 304,126,336,258 0,384,640,96 share:0.003
    end_on_sigterm
    exit 0' || exit 1
echo "character sheet smoke: the C key opened the character sheet and the pointer on Strength showed its tooltip, as their goldens show them"
