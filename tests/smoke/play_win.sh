#!/usr/bin/env bash
# The real program wins the sample adventure, played through its menus on an
# X server of its own (tests/smoke/play/win.steps): only this run's asset
# override folder changes the rules (its system.gdb ends the game with a win at
# once: no covenant need fall, no quest need be solved, no confirmation), so a
# new user's new game opens "WinGame", whose "Awards" show the Bronze trophy;
# "Main menu" saves and "Quit" ends the program with status 0 and a clean log.
# The profile then holds the adventure won with the Bronze trophy (not Silver),
# and the installed rules are unchanged.
#   play_win.sh GRIMVALE XPROBE IMAGETOOL SAVEDUMP
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
savedump=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/play-win
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed() { echo "FAILED: $*"; exit 1; }
installed=$(dirname "$exe")/Assets/Database/system.gdb
user=$work/Zornhold/User
mkdir -p "$user" "$work/Zornhold/Assets/Database"
sed -E 's/^(\s*WinConditionCovenantsEliminated\s+)1/\10/; s/^(\s*WinConditionAllQuestsSolved\s+)1/\10/;
        s/^(\s*ConfirmWin\s+)1/\10/; s/^(\s*ForceWin\s+)0/\11/' "$installed" >"$work/Zornhold/Assets/Database/system.gdb"
for rule in "WinConditionCovenantsEliminated 0" "WinConditionAllQuestsSolved 0" "ConfirmWin 0" "ForceWin 1"; do
  grep -qE "^\s*${rule% *}\s+${rule#* }\s*$" "$work/Zornhold/Assets/Database/system.gdb" || failed "the override lacks $rule"
done
printf '%s\n' "r_width 640" "r_height 480" "r_screenshotType 2" "autoBuildTextures 0" "developer 1" >"$user/user.cfg"
rm -rf "$outdir"

XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden OUTDIR=$outdir \
  SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 110 xvfb-run -a -s "-screen 0 1024x768x24" "$here/playdriver" "$here/play/win.steps" || exit 1

record=$("$savedump" profile "$user/chars/Winner.usr") || failed "savedump does not read the profile"
echo "$record" | grep -qx "adventures 1" || { echo "$record"; failed "the profile holds no won adventure"; }
echo "$record" | grep -qE "^  World bestScore -?[0-9]+ trophy Bronze classes ClassWarden$" ||
  { echo "$record"; failed "the win is not the Warden's with the Bronze trophy"; }
grep -qE "^\s*ForceWin\s+0\s*$" "$installed" || failed "the installed rules changed"
for f in "$user"/chars/*; do
  case $f in *.tmp-*) failed "a temporary file is left: $f" ;; esac
done
echo "play win: a new game won at once shows WinGame and the Bronze trophy, and the profile keeps the win"
