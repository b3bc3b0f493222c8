# The outer half of a smoke test over the saves of savedump make-save, sourced by
# the test with its arguments GRIMVALE XPROBE IMAGETOOL SAVEDUMP:
#   saved_game NAME [MAKE-SAVE OPTIONS...]   a fresh user folder with the saves of
#       "make-save --seed 1 OPTIONS" and a user.cfg of the window, screenshot and
#       profile settings and the lines of the array extra_cfg; the images of a
#       failure go to the folder NAME-smoke-images
#   in_x_session BODY   BODY under an X server of its own with the session helpers
#       (tests/smoke/xsession.sh), bounded to 170 s
# shellcheck shell=bash
exe=$(realpath "$1")
probe=$(realpath "$2")
imagetool=$(realpath "$3")
savedump=$(realpath "$4")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
extra_cfg=()

saved_game() {
  local name=$1
  shift
  outdir=${TMPDIR:-/tmp}/$name-smoke-images
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$savedump" make-save --seed 1 "$@" "$work/save" || { echo "FAILED: savedump made no saves"; exit 1; }
  user=$work/Zornhold/User
  mkdir -p "$user"
  cp -r "$work/save/chars" "$user/chars"
  printf '%s\n' "r_width 640" "r_height 480" "r_screenshotType 2" "autoBuildTextures 0" "developer 1" \
    "UserName \"Smoke\"" "PlayerName \"Aldra\"" "${extra_cfg[@]}" >"$user/user.cfg"
}

in_x_session() {
  XDG_DATA_HOME=$work USER_DIR=$user EXE=$exe PROBE=$probe IMAGETOOL=$imagetool GOLDEN=$here/golden OUTDIR=$outdir \
    HELPERS=$here/xsession.sh SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
    timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$1"
}
