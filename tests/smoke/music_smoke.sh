#!/usr/bin/env bash
# What a newcomer hears of the real program: on an X server of its own, with
# OpenAL-soft's wave backend writing what is mixed to a file, the main menu
# plays the generated theme (a window shortly after the first sound correlates
# above 0.9 with the theme's decoded samples, at its best lag), and after
# "start both 0" the town's level music plays once the fade has passed (the
# last seconds before the end correlate above 0.8 with the town's music, under
# the town's own sounds, and far better than with the theme). SIGTERM ends it with status 0, no error line.
#   music_smoke.sh GRIMVALE XPROBE SAVEDUMP SOUNDPROBE
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
savedump=$(realpath "$3")
soundprobe=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
assets=$(dirname "$exe")/Assets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/Zornhold/User
mkdir -p "$user/chars"
printf '%s\n' "r_width 640" "r_height 480" "autoBuildTextures 0" "UserName \"Smoke\"" "PlayerName \"Aldra\"" \
  "PlayerClass \"ClassWarden\"" "WorldName \"World\"" "CovenantDifficultyLevel \"Average\"" \
  "WorldDifficultyLevel \"Normal\"" >"$user/user.cfg"
"$savedump" new-profile "$user/chars/Smoke.usr" Smoke || { echo "FAILED: savedump wrote no profile"; exit 1; }
wave=$work/heard.wav
printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$wave" >"$work/alsoft.conf"

XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 \
  ALSOFT_DRIVERS=wave ALSOFT_CONF=$work/alsoft.conf LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    # The theme fades in over the first 2 s of the menu.
    sleep 8
    console "start both 0" || fail "the start could not be typed"
    # The town music replaces the theme over 2 s; it plays on for the rest.
    sleep 12
    end_on_sigterm
    exit 0' || exit 1

theme=$("$soundprobe" correlate "$wave" "$assets/Music/theme.ogg" onset 3 2) || { echo "FAILED: $theme"; exit 1; }
town=$("$soundprobe" correlate "$wave" "$assets/Music/town.ogg" end 1.5 2) || { echo "FAILED: $town"; exit 1; }
townAsTheme=$("$soundprobe" correlate "$wave" "$assets/Music/theme.ogg" end 1.5 2) || exit 1
echo "menu against the theme: $theme; the game's end against the town's music: $town, against the theme: $townAsTheme"
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
above "${theme#correlation }" 0.9 || { echo "FAILED: the main menu's first seconds are not the theme"; exit 1; }
above "${town#correlation }" 0.8 || { echo "FAILED: the game's last seconds are not the town's music"; exit 1; }
above "${town#correlation }" "${townAsTheme#correlation }" || { echo "FAILED: the game still plays the theme"; exit 1; }
echo "music smoke: the main menu played the theme and the town its own music"
