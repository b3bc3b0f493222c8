#!/usr/bin/env bash
# savedump make-save writes the saves of a seeded game: two runs of one seed
# give the same bytes of chars/Smoke.usr, .chr and .wld, which savedump reads
# as the level-1 Warden Aldra; a wrong command line is refused. The real
# program, on an X server of its own with those saves and user.cfg naming the
# profile "Smoke", loads them with "start both 1": "saveAndExit" writes the
# character back where make-save left it, and no line of log.txt tells of an
# error.
#   make_save_smoke.sh GRIMVALE XPROBE SAVEDUMP
set -uo pipefail
exe=$(realpath "$1")
probe=$(realpath "$2")
savedump=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for run in a b; do
  "$savedump" make-save --seed 1 "$work/$run" || { echo "FAILED: make-save run $run"; exit 1; }
done
for f in Smoke.usr Smoke.chr Smoke.wld; do
  [ -s "$work/a/chars/$f" ] || { echo "FAILED: make-save wrote no chars/$f"; exit 1; }
  cmp "$work/a/chars/$f" "$work/b/chars/$f" || { echo "FAILED: two runs of one seed wrote two $f"; exit 1; }
done
for bad in "make-save $work/c" "make-save --seed $work/c" "make-save --seed 1" "make-save --seed 1 --what $work/c"; do
  # shellcheck disable=SC2086
  if "$savedump" $bad 2>/dev/null; then echo "FAILED: savedump $bad was taken"; exit 1; fi
done
out=$("$savedump" character "$work/a/chars/Smoke.chr") || { echo "FAILED: savedump does not read the character"; exit 1; }
for line in "name Aldra" "class ClassWarden" "level 1"; do
  grep -qx "$line" <<<"$out" || { echo "FAILED: the character is not '$line'"; exit 1; }
done
made=$(grep '^position ' <<<"$out")
"$savedump" profile "$work/a/chars/Smoke.usr" | grep -qx "name Smoke" || { echo "FAILED: the profile is not Smoke"; exit 1; }

user=$work/Zornhold/User
mkdir -p "$user"
cp -r "$work/a/chars" "$user/chars"
printf '%s\n' "r_width 640" "r_height 480" "autoBuildTextures 0" "developer 1" "UserName \"Smoke\"" \
  "PlayerName \"Aldra\"" >"$user/user.cfg"
XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 \
  ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    console "start both 1" || fail "the start could not be typed"
    sleep 3
    console saveAndExit || fail "saveAndExit could not be typed"
    sleep 2
    end_on_sigterm
    exit 0' || exit 1
out=$("$savedump" character "$user/chars/Smoke.chr") || { echo "FAILED: savedump does not read the saved character"; exit 1; }
grep -qx "name Aldra" <<<"$out" || { echo "FAILED: the program saved another character"; exit 1; }
again=$(grep '^position ' <<<"$out")
[ "$again" = "$made" ] || { echo "FAILED: make-save left the player at $made, the program saved $again"; exit 1; }
echo "make-save smoke: two runs wrote the same saves, and the program loaded them with start both 1"
