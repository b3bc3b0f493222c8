#!/usr/bin/env bash
# Every staged menu file loads in the real program with "developer 1" (the
# developer lines of a bad key or name shown), and every menu name that the
# code or a menu command pushes, pops, shows or toggles has a staged file.
# Fails on a shipped menu that asks IsMac or IsWindows (no row may work on one
# system only), on "Unknown %s name %s", "Unknown widget parm", "Unknown menu
# parm", "Unknown menu type" or "Unknown hot key" in the log, and on a named menu
# without a file. Every help topic named by the code, a menu or the topics
# entry is listed among the topics, each with its title and text.
#   menu_content_smoke.sh GRIMVALE XPROBE SOURCE_DIR
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
src=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
ui=$(dirname "$exe")/Assets/UI
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed() { echo "FAILED: $*"; exit 1; }

if grep -nwE "IsMac|IsWindows" "$ui"/*.mnu; then
  failed "a shipped menu asks which system it runs on"
fi

code_dirs=("$src/client" "$src/app" "$src/ui" "$src/net" "$src/editors" "$src/platform")
{
  # Names in the code: the services called with a name, and the commands it runs. Names made by
  # format ("bag%d") are the bag menus', made from their templates.
  grep -rhoE "(pushMenu|showMenu|popMenu|findMenu|toggleMenu|pushPopMenu|isMenuVisible|hideMenu)\(\"[A-Za-z0-9_-]+[\":]" \
    --include=*.cpp "${code_dirs[@]}" | sed -E 's/.*\("//; s/[":]$//'
  # A widget named with its menu ("Menu::Widget"); a bare name is a widget of a menu at hand.
  grep -rhoE "findWidget\(\"[A-Za-z0-9_-]+::" --include=*.cpp "${code_dirs[@]}" | sed -E 's/.*\("//; s/::$//'
  grep -rhoE "\"(pushMenu|showMenu|toggleMenu|pushPopMenu|hideMenu|popMenu) [A-Za-z0-9_-]+[\" ]" --include=*.cpp \
    "${code_dirs[@]}" | sed -E 's/^"[a-zA-Z]+ //; s/[" ]$//'
  # Names in the menus' commands.
  grep -hoiE "\b(pushMenu|showMenu|toggleMenu|pushPopMenu|hideMenu|popMenu)[[:space:]]+[A-Za-z0-9_-]+" "$ui"/*.mnu |
    awk '{ print $2 }'
  # The menus a game shows, from the interface's settings.
  awk '$1 == "GameMenu" { print $2 }' "$(dirname "$exe")"/Assets/Database/ui.gdb
} | sort -u >"$work/named.txt"
# A menu of a type the code makes names itself there: the relations screen is "CovenantRelations".
typed_names="RelationsMenu=CovenantRelations"
for file in "$ui"/*.mnu; do
  awk -v typed="$typed_names" 'BEGIN { n = split(typed, pairs, " "); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); named[kv[1]] = kv[2] } }
    tolower($1) == "menutype" && ($2 in named) { print named[$2]; exit }
    tolower($1) == "name" { gsub(/"/, "", $2); print $2; exit }' "$file"
done | sort -u >"$work/files.txt"
missing=$(comm -23 "$work/named.txt" "$work/files.txt")
[ -z "$missing" ] || failed "menus named without a file: $(echo $missing)"

# Every help topic that the code, a menu command or the topics entry names is a listed topic,
# and every listed topic has its title and text.
assets=$(dirname "$exe")/Assets
awk '$1 == "HelpTopic" { print $2 }' "$assets/Database/ui.gdb" | sort -u >"$work/topics.txt"
{
  grep -rhoE "showHelpTopic\(\"[A-Za-z0-9_]+\"" --include=*.cpp "${code_dirs[@]}" | sed -E 's/.*\("//; s/"$//'
  grep -hoiE "\baddHelpTopic[[:space:]]+[A-Za-z0-9_]+" "$ui"/*.mnu | awk '{ print $2 }'
  awk '$1 == "StartHelpTopic" || $1 ~ /^NextHelpTopic/ { print $2 }' "$assets/Database/ui.gdb"
} | sort -u >"$work/asked.txt"
unlisted=$(comm -23 "$work/asked.txt" "$work/topics.txt")
[ -z "$unlisted" ] || failed "help topics named without an entry: $(echo $unlisted)"
while read -r topic; do
  grep -qE "^HelpTitle$topic " "$assets"/Loc/English/*.loc && grep -qE "^HelpText$topic " "$assets"/Loc/English/*.loc ||
    failed "the help topic $topic has no title or text"
done <"$work/topics.txt"

user=$work/Zornhold/User
mkdir -p "$user"
printf '%s\n' "r_width 640" "r_height 480" "autoBuildTextures 0" "developer 1" >"$user/user.cfg"
XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 \
  ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    kill -TERM "$pid"
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    wait "$pid"
    status=$?
    pid=""
    [ $status -eq 0 ] || fail "exit status $status"
    if grep -nE "Unknown .* name |Unknown widget parm|Unknown menu parm|Unknown menu type|Unknown hot key|Couldn.t load menu" "$USER_DIR/log.txt"; then
      fail "a staged menu does not load cleanly"
    fi
    exit 0' || exit 1
echo "menu content: $(wc -l <"$work/files.txt") menus load cleanly, every named menu has a file and every named help topic an entry"
