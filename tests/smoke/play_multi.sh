#!/usr/bin/env bash
# Three players of the real program on one machine, each with its own user
# folder and client port, their windows side by side on one X server
# (tests/smoke/play/multi.steps): A hosts a new game from "Multiplayer", B and
# C join it by the address 127.0.0.1 and start their own; each window shows
# the two others' names over their figures. B leaves by the game menu's
# "Leave game", and the others see it go; C disconnects from the console and
# is back at "Main"; A ends the game without saving and quits. All three end
# with status 0 and clean logs.
#   play_multi.sh GRIMVALE XPROBE IMAGETOOL
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
outdir=${TMPDIR:-/tmp}/play-multi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$outdir"
# The server keeps its default port; each client has its own.
for instance in A:26503 B:26513 C:26523; do
  user=$work/${instance%:*}/Zornhold/User
  mkdir -p "$user"
  printf '%s\n' "r_width 640" "r_height 480" "r_screenshotType 2" "autoBuildTextures 0" "developer 1" \
    "PortClient ${instance#*:}" >"$user/user.cfg"
done

INSTANCES=$work EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden OUTDIR=$outdir \
  SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 230 xvfb-run -a -s "-screen 0 1920x1080x24" "$here/playdriver" "$here/play/multi.steps" || exit 1
# The driver kept each instance's log; a message of a peer dropped as damaged is no clean log either.
for instance in A B C; do
  if grep -n "Dropped a message" "$outdir/$instance-log.txt"; then
    echo "FAILED: $instance dropped a message of the game"
    exit 1
  fi
done
echo "play multi: three players met in one game, saw each other by name, and left it in three ways"
