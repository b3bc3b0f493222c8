#!/usr/bin/env bash
# The real program starts a game for its own player: on an X server of its
# own, keys sent to its window type "startServer" and "start both 0" at the
# console (user.cfg: the class ClassWarden, the world World). The newcomer
# sees the town's ground drawn around it where the menu was black; a harness
# client joined by address at 127.0.0.1 lists the host's player with its
# entity; "exitWithoutSave" typed the same way ends the game, and SIGTERM
# ends the program with status 0 and no error line in its log.
#   local_player_smoke.sh GRIMVALE XPROBE NET_HARNESS
set -uo pipefail
exe=$1
probe=$2
harness=$3

source "$(dirname "$0")/../net/harness_common.sh"

server_port=$("$harness" free-port) || { echo "FAILED: no free port"; exit 1; }
client_port=$("$harness" free-port) || { echo "FAILED: no free port"; exit 1; }
while [ "$client_port" = "$server_port" ]; do client_port=$("$harness" free-port); done
mkdir -p "$work/data/Zornhold/User"
printf '%s\n' "r_width 640" "r_height 480" "developer 1" "PortServer $server_port" "PortClient $client_port" \
  "ServerName \"Smoke\"" "PlayerClass \"ClassWarden\"" "WorldName \"World\"" "PlayerName \"Host\"" \
  "CovenantDifficultyLevel \"Average\"" "WorldDifficultyLevel \"Normal\"" \
  >"$work/data/Zornhold/User/user.cfg"

export PROBE=$probe EXE=$(realpath "$exe") HARNESS=$harness WORK=$work SERVER_PORT=$server_port \
  USER_DIR=$work/data/Zornhold/User HELPERS=$(cd "$(dirname "$0")" && pwd)/xsession.sh
XDG_DATA_HOME=$work/data SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    console startServer || fail "the keys could not be sent"
    console "start both 0" || fail "the start could not be typed"
    # The town is drawn around the newcomer: the frame is black no more.
    ground=0; for _ in $(seq 1 100); do "$PROBE" black $win || { ground=1; break; }; sleep 0.1; done
    [ $ground -eq 1 ] || fail "the frame stayed black after the start"

    "$HARNESS" client --server "127.0.0.1:$SERVER_PORT" --name Visitor --seconds 40 >"$WORK/client.out" 2>&1 &
    client=$!
    # The host has no profile, so its slot has no name: the first slot is the host.
    listed=1
    wait_for "$WORK/client.out" "^slot 0 .* [0-9]+$" 30 && wait_for "$WORK/client.out" "^slot 1 Visitor [0-9]+$" 10 ||
      listed=0
    kill $client 2>/dev/null
    wait $client 2>/dev/null
    [ $listed -eq 1 ] || { cat "$WORK/client.out"; fail "the client did not list the host player with its entity"; }
    console exitWithoutSave || fail "the keys could not be sent"
    end_on_sigterm
    exit 0'
status=$?
[ $status -eq 0 ] && echo "local player smoke: the host entered its game, the town was drawn and a visitor saw the host"
exit $status
