#!/usr/bin/env bash
# The play driver itself, on an X server of its own. A click at the interface
# point (320, 240) lands at the centre of a window of 640 x 480 and of one of
# 1280 x 960 (a window of xprobe that tells where it was pressed). A shot of
# the real program's main menu matches the main menu golden within the
# driver's tolerance on the compared rectangle of the "New game" button, and
# fails once an override of the menu file moves that button 4 units. Two
# instances of the program launched side by side share their title, yet the
# steps of each go to its own window: a click on "Quit" after "use X" ends X
# alone, and then Y's ends Y. The seek step's look at the mini map finds the
# nearest dot of a colour, or the nearest on one side, or none.
#   playdriver_test.sh GRIMVALE XPROBE IMAGETOOL
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/Zornhold/User
mkdir -p "$user" "$work/golden"
# The stage: the main menu golden, its "New game" button (240..400 x 170..202) alone compared.
cp "$here/golden/main_menu.tga" "$work/golden/new_game_button.tga"
printf '%s\n' "compare 236,166,168,40" >"$work/golden/new_game_button.rects"
printf '%s\n' "window Catcher" "click 320 240 0" >"$work/click.steps"
printf '%s\n' start "move 20 20" "sleep 1" "shot new_game_button" "click 320 321 0" "exit 0 30" >"$work/menu.steps"
printf '%s\n' "launch X 0 0" "launch Y 700 0" "use X" "move 20 20" "sleep 1" "click 320 321 0" "exit 0 30" "use Y" \
  "move 20 20" "sleep 1" "click 320 321 0" "exit 0 30" >"$work/instances.steps"
for name in X Y; do
  mkdir -p "$work/instances/$name/Zornhold/User"
  printf '%s\n' "r_width 640" "r_height 480" >"$work/instances/$name/Zornhold/User/user.cfg"
done

# A 9 x 9 picture from the top left, black but for red dots at (7..8, 1) and (1, 4) and an
# orange one (too far from red) at (4, 5); a dot is found by its middle.
{
  printf '\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x09\x00\x09\x00\x18\x20'
  for y in 0 1 2 3 4 5 6 7 8; do
    for x in 0 1 2 3 4 5 6 7 8; do
      case "$x,$y" in
        7,1 | 8,1 | 1,4) printf '\x04\x08\xd0' ;;
        4,5) printf '\x00\x80\xff' ;;
        *) printf '\x00\x00\x00' ;;
      esac
    done
  done
} >"$work/dots.tga"
for case in "4 4 5 - -3 0" "4 4 5 1,-1 4 -3" "4 4 5 -1,-1 -3 0" "4 4 2 - none" "4 4 5 1,2 none"; do
  # shellcheck disable=SC2086
  set -- $case
  side=()
  [ "$4" = - ] || side=("${4%,*}" "${4#*,}")
  found=$("$imagetool" nearest "$work/dots.tga" "$1" "$2" "$3" d00804 48 "${side[@]}") || found=none
  [ "$found" = "${*:5}" ] || { echo "FAILED: the nearest dot from ($1, $2) within $3, side $4, is \"$found\", not \"${*:5}\""; exit 1; }
done

XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$work/golden \
  OUTDIR=$work/out DRIVER=$here/playdriver WORK=$work INSTALLED=$(dirname "$exe")/Assets SDL_VIDEODRIVER=x11 \
  ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} GRIMVALE_UPDATE_GOLDEN= \
  timeout 170 xvfb-run -a -s "-screen 0 1400x1050x24" bash -c '
    failed() { echo "FAILED: $*"; exit 1; }
    for size in "640 480" "1280 960"; do
      set -- $size
      "$PROBE" catch Catcher $1 $2 30 >"$WORK/caught.txt" &
      catcher=$!
      for _ in $(seq 1 100); do "$PROBE" find Catcher >/dev/null && break; sleep 0.1; done
      "$DRIVER" "$WORK/click.steps" || failed "the driver could not click into $1 x $2"
      wait $catcher
      caught=$(cat "$WORK/caught.txt")
      [ "$caught" = "click $(($1 / 2)) $(($2 / 2)) 1" ] ||
        failed "the click at (320, 240) landed as \"$caught\" in a window of $1 x $2"
    done
    # The program writes back only the settings it keeps, so each run starts from these.
    settings() { printf "%s\n" "r_width 640" "r_height 480" "r_screenshotType 2" "autoBuildTextures 0" >"$USER_DIR/user.cfg"; }
    settings
    "$DRIVER" "$WORK/menu.steps" || failed "the main menu does not match its golden"
    settings
    # The same menu with its button 4 units to the right, from the asset override folder.
    mkdir -p "$WORK/Zornhold/Assets/UI"
    sed "/internalName NewGame$/,/size/ s/position 240 170/position 244 170/" "$INSTALLED/UI/main.mnu" \
      >"$WORK/Zornhold/Assets/UI/main.mnu"
    grep -q "position 244 170" "$WORK/Zornhold/Assets/UI/main.mnu" || failed "the override did not move the button"
    if "$DRIVER" "$WORK/menu.steps" >"$WORK/moved.txt" 2>&1; then
      failed "the shot matched with the button moved 4 units"
    fi
    grep -q "not the new_game_button golden" "$WORK/moved.txt" || { cat "$WORK/moved.txt"; failed "the moved button failed for another reason"; }
    INSTANCES=$WORK/instances "$DRIVER" "$WORK/instances.steps" || failed "the steps of two instances did not go to their own windows"
    exit 0' || exit 1
echo "play driver: clicks land where the interface points, a widget moved 4 units fails its golden, instances keep their own windows, and the mini map's nearest dot is found"
