#!/usr/bin/env bash
# The real program played by one player through its menus on an X server of
# its own, in a fresh user folder with "developer 1" (tests/smoke/play/):
# Run 1 boots to "Main" and "Help", makes the user "Tester" and a new game of
# "Aldra" with three rival covenants (the HUD's hot bar), takes the Steward's
# first quest, offers the first rival 1 gold from the relations screen (their
# answer), buys a draught from the trader (the inventory), walks
# out of the town along the main path until the area's name changes (the level
# line and the experience bar), fights there with Tab and the key 1 until the
# status panel counts two kills, opens the game's own menu with Escape, saves
# and exits to "Main" (Tester listed, Resume offered) and quits with status 0;
# the user folder then holds the user, the character (its quest, its draught,
# its kills, its place off the town), its world and map and no temporary file.
# Run 2 starts again in the same folder, resumes the game from "Main" (the
# level line and experience of Run 1's last picture before it saved) and
# leaves the same way.
#   play_single.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
savedump=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/play-single
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed() { echo "FAILED: $*"; exit 1; }
user=$work/Zornhold/User
mkdir -p "$user"
rm -rf "$outdir"

# play STEPS SECONDS: one session of the step file, from the same first settings, bounded.
play() {
  # The program writes back only the settings it keeps.
  printf '%s\n' "r_width 640" "r_height 480" "r_screenshotType 2" "autoBuildTextures 0" "developer 1" >>"$user/user.cfg"
  XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden \
    OUTDIR=$outdir/$1 SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
    timeout "$2" xvfb-run -a -s "-screen 0 1024x768x24" "$here/playdriver" "$here/play/$1.steps"
}

play single 360 || exit 1
for f in Tester.usr Tester.chr Tester.wld Tester.map; do
  [ -s "$user/chars/$f" ] || failed "Run 1 left no chars/$f"
done
for f in "$user"/chars/*; do
  case $f in *.tmp-*) failed "a temporary file is left: $f" ;; esac
done
character=$("$savedump" character "$user/chars/Tester.chr") || failed "savedump does not read the character"
echo "$character" | grep -qx "name Aldra" || { echo "$character"; failed "the character is not Aldra"; }
echo "$character" | grep -qx "class ClassWarden" || { echo "$character"; failed "the character is no Warden"; }
# The Steward's quest in the first slot and the character beyond the town (level 0).
echo "$character" | grep -qE "^  0: [A-Za-z]+ level [0-9]+$" || { echo "$character"; failed "no quest in slot 0"; }
# The draught bought from the trader on the one the pack held.
echo "$character" | grep -qx "  Bag1 0: HealingDraught 2" || { echo "$character"; failed "the draught was not bought"; }
echo "$character" | grep -qE "^position [1-9][0-9]* " || { echo "$character"; failed "the character is still in the town"; }
# The two kills of the fight, counted in the character's fun stats.
kills=$(echo "$character" | sed -n "s/^  Kills \([0-9]*\)$/\1/p")
[ "${kills:-0}" -ge 2 ] || { echo "$character"; failed "the character holds ${kills:-no} kills, not two"; }

# Run 2 finds the level line and experience of Run 1's last picture before it saved.
mkdir -p "$outdir/load/marks"
cp "$outdir/single/marks/play_saved.tga" "$outdir/load/marks/" || failed "Run 1 left no picture before its save"

play load 110 || exit 1
for f in "$user"/chars/*; do
  case $f in *.tmp-*) failed "a temporary file is left: $f" ;; esac
done
echo "play single: a new user's new game saves and quits, and Resume loads it again"
