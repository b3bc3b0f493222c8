#!/usr/bin/env bash
# The character's exports from the real program's console, in a game: on an X
# server of its own, with the profile "Smoke" (made by savedump) and user.cfg
# naming the Warden "Aldra" in the World, "start both 0" enters the game.
# "exportHtml Character" and "exportVbulletin" write Aldra.htm and Aldra.txt
# into the user folder, equal to their goldens once the time played is left
# out (and the rolled starting weapon's numbers); "exportHtml character" writes nothing; "emailCharHtml" runs a recording
# xdg-open, first on the search path, once with one argument, the mail's
# address. SIGTERM ends the program with status 0 and no error line in its log.
# GRIMVALE_UPDATE_GOLDEN=1 rewrites the two goldens.
#   stats_smoke.sh GRIMVALE XPROBE SAVEDUMP
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
savedump=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/Zornhold/User
mkdir -p "$user/chars" "$work/bin"
printf '%s\n' "r_width 640" "r_height 480" "autoBuildTextures 0" "developer 1" \
  "UserName \"Smoke\"" "PlayerName \"Aldra\"" "PlayerClass \"ClassWarden\"" "WorldName \"World\"" \
  "CovenantDifficultyLevel \"Average\"" "WorldDifficultyLevel \"Normal\"" >"$user/user.cfg"
"$savedump" new-profile "$user/chars/Smoke.usr" Smoke || { echo "FAILED: savedump wrote no profile"; exit 1; }
# The desktop's opener, recording what it was given: the count, then each argument on a line.
printf '%s\n' '#!/bin/sh' "printf '%s\\n' \"\$#\" \"\$@\" >>\"$work/opened\"" >"$work/bin/xdg-open"
chmod 755 "$work/bin/xdg-open"

PATH=$work/bin:$PATH XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe HELPERS=$here/xsession.sh \
  OPENED=$work/opened SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    console "start both 0" || fail "the start could not be typed"
    sleep 5
    console "exportHtml character" || fail "the lower-case export could not be typed"
    ls "$USER_DIR" >"$USER_DIR/../before.txt"
    console "exportHtml Character" || fail "the page export could not be typed"
    wait_for_file "$USER_DIR/Aldra.htm" 10 || fail "exportHtml Character wrote no Aldra.htm"
    console "exportVbulletin" || fail "the forum export could not be typed"
    wait_for_file "$USER_DIR/Aldra.txt" 10 || fail "exportVbulletin wrote no Aldra.txt"
    console "emailCharHtml" || fail "the mail could not be typed"
    wait_for_file "$OPENED" 10 || fail "emailCharHtml ran no xdg-open"
    sleep 1
    kill -TERM $pid
    for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && fail "did not end on SIGTERM"
    wait $pid
    status=$?
    pid=""
    [ $status -eq 0 ] || fail "exit status $status"
    if grep -inE "error|couldn.t|could not|cannot|failed|unknown|not found" "$USER_DIR/log.txt"; then
      fail "an error line in log.txt"
    fi
    exit 0' || exit 1

# Before the first export the user folder held neither file: the lower-case name wrote nothing.
grep -qE '^Aldra\.(htm|txt)$' "$work/Zornhold/before.txt" && { echo "FAILED: exportHtml character wrote a file"; exit 1; }
[ "$(head -1 "$work/opened")" = 1 ] || { echo "FAILED: xdg-open did not get one argument"; cat "$work/opened"; exit 1; }
[ "$(wc -l <"$work/opened")" -eq 2 ] || { echo "FAILED: xdg-open ran more than once"; cat "$work/opened"; exit 1; }
case "$(sed -n 2p "$work/opened")" in
  "mailto:?subject=My%20Grimvale%20character&body=Highlight"*) ;;
  *) echo "FAILED: xdg-open got $(sed -n 2p "$work/opened")"; exit 1 ;;
esac
# What a run decides for itself is left out: the time played, and what the
# rolled starting items decide (the damage, the weapon's price, the worth of
# the equipment and of the packs). The page is compared a line break to a line.
normalise() {
  sed -E 's#<br>#<br>\n#g' "$1" | sed -E \
    -e 's#^((Time played|Damage|Damage per second|Sells for|Value|Worth of the equipment|Worth of the packs): ).*(<br>)$#\1-\3#' \
    -e 's#^((Time played|Damage|Damage per second|Sells for|Value|Worth of the equipment|Worth of the packs): ).*[^>]$#\1-#' \
    -e 's#^[0-9]+ to [0-9]+ damage #N to N damage #' -e 's#^[0-9.]+ damage per second#N damage per second#'
}
normalise "$user/Aldra.htm" >"$work/Aldra.htm"
normalise "$user/Aldra.txt" >"$work/Aldra.txt"
for f in Aldra.htm Aldra.txt; do
  golden=$here/golden/stats_$f
  if [ -n "${GRIMVALE_UPDATE_GOLDEN:-}" ]; then
    cp "$work/$f" "$golden"
  elif ! cmp -s "$work/$f" "$golden"; then
    echo "FAILED: $f differs from its golden (GRIMVALE_UPDATE_GOLDEN=1 rewrites it)"
    diff "$golden" "$work/$f" | head -20
    exit 1
  fi
done
echo "stats smoke: the console wrote Aldra.htm and Aldra.txt as their goldens and opened the mail once"
