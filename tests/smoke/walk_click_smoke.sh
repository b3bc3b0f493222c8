#!/usr/bin/env bash
# The real program walks its player where a click on the ground points: on an X
# server of its own, with the profile "Smoke" (made by savedump), two sessions
# type "start both 0" at the console for a new character. The first saves with
# "saveAndExit" where the adventure starts it; the second sends a left click at
# the window's point (470, 240), right of the screen's middle, and 5 s later
# "saveAndExit" keeps where the player went: more than 100 units from the start,
# both x and y grown (screen right is world +x and +y). Each ends on SIGTERM with
# status 0 and no error line.
#   walk_click_smoke.sh GRIMVALE XPROBE SAVEDUMP
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
savedump=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/Zornhold/User
mkdir -p "$user/chars"
"$savedump" new-profile "$user/chars/Smoke.usr" Smoke || { echo "FAILED: savedump wrote no profile"; exit 1; }

# session CLICK: "start both 0", with CLICK a left click at (470, 240) and 5 s, then "saveAndExit".
session() {
  # The program writes back only the settings it keeps.
  printf '%s\n' "r_width 640" "r_height 480" "autoBuildTextures 0" "developer 1" \
    "UserName \"Smoke\"" "PlayerName \"Aldra\"" "PlayerClass \"ClassWarden\"" "WorldName \"World\"" \
    "CovenantDifficultyLevel \"Average\"" "WorldDifficultyLevel \"Normal\"" >"$user/user.cfg"
  XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe HELPERS=$here/xsession.sh CLICK=$1 SDL_VIDEODRIVER=x11 \
    ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      source "$HELPERS"
      start_program
      console "start both 0" || fail "the start could not be typed"
      sleep 3
      if [ "$CLICK" = 1 ]; then
        "$PROBE" click $win 470 240 0 || fail "the click could not be sent"
        sleep 5
      fi
      console saveAndExit || fail "saveAndExit could not be typed"
      sleep 2
      end_on_sigterm
      exit 0'
}
# The same start twice: the game of a new character starts where the adventure puts it.
session 0 || exit 1
mkdir -p "$work/start/chars" && cp "$user/chars/Smoke.chr" "$work/start/chars/Start.chr"
rm -f "$user/chars/Smoke.chr" "$user/chars/Smoke.wld" "$user/chars/Smoke.map"
session 1 || exit 1

position() { "$savedump" character "$1" | grep "^position "; }
from=$(position "$work/start/chars/Start.chr") || { echo "FAILED: savedump does not read the start"; exit 1; }
to=$(position "$user/chars/Smoke.chr") || { echo "FAILED: savedump does not read the character"; exit 1; }
echo "start: $from; after the click: $to"
read -r _ l0 x0 y0 <<<"$from"
read -r _ l1 x1 y1 <<<"$to"
awk -v l0="$l0" -v l1="$l1" -v x0="$x0" -v y0="$y0" -v x1="$x1" -v y1="$y1" 'BEGIN {
  dx = x1 - x0; dy = y1 - y0
  exit !(l0 == l1 && dx > 0 && dy > 0 && dx * dx + dy * dy > 100 * 100)
}' || { echo "FAILED: the click did not walk the player more than 100 units to +x and +y"; exit 1; }
echo "walk click smoke: a click right of the player walked it to +x and +y"
