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

export PROBE=$probe EXE=$exe HARNESS=$harness WORK=$work SERVER_PORT=$server_port
XDG_DATA_HOME=$work/data SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 170 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    # The display'"'"'s shell has none of the functions above.
    fail() { echo "FAILED: $*"; for f in "$WORK"/*.out; do echo "---- $(basename "$f")"; cat "$f"; done; exit 1; }
    wait_for() {
      for _ in $(seq 1 $(($3 * 20))); do grep -qE "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
      return 1
    }
    (cd "$(dirname "$EXE")" && exec "$EXE" >"$WORK/grimvale.out" 2>&1) &
    pid=$!
    win=""
    for _ in $(seq 1 300); do
      win=$("$PROBE" find Grimvale) && break
      win=""
      sleep 0.1
    done
    [ -n "$win" ] || { kill -9 $pid; fail "no window appeared"; }
    set -- $win
    log=$XDG_DATA_HOME/Zornhold/User/log.txt
    wait_for "$log" "Debug system started" 30 || { kill -9 $pid; fail "start-up did not end"; }
    # A command line typed at the console, which key 41 opens and closes at the next
    # frame update: keys sent before that frame would reach the game, so each toggle waits.
    console() {
      "$PROBE" key $1 41 && sleep 2 && "$PROBE" type $1 "$2" && "$PROBE" key $1 28 && sleep 2 && "$PROBE" key $1 41
    }
    ok=1
    console $1 startServer || { kill -9 $pid; fail "the keys could not be sent"; }
    console $1 "start both 0" || { cp "$log" "$WORK/log.out"; kill -9 $pid; fail "the start could not be typed"; }
    # The town is drawn around the newcomer: the frame is black no more.
    ground=0; for _ in $(seq 1 100); do "$PROBE" black $1 || { ground=1; break; }; sleep 0.1; done
    [ $ground -eq 1 ] || { ok=0; echo "the frame stayed black after the start"; }

    "$HARNESS" client --server "127.0.0.1:$SERVER_PORT" --name Visitor --seconds 40 >"$WORK/client.out" 2>&1 &
    client=$!
    # The host has no profile yet, so its slot has no name: the first slot is the host.
    [ $ok -eq 1 ] && { wait_for "$WORK/client.out" "^slot 0 .* [0-9]+$" 30 && wait_for "$WORK/client.out" "^slot 1 Visitor [0-9]+$" 10 ||
      { ok=0; echo "the client did not list the host player with its entity"; }; }
    kill $client 2>/dev/null
    wait $client 2>/dev/null
    if [ $ok -eq 1 ]; then
      console $1 exitWithoutSave || { ok=0; echo "the keys could not be sent"; }
    fi
    kill -TERM $pid
    for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then kill -9 $pid; fail "did not end on SIGTERM"; fi
    wait $pid
    status=$?
    cp "$log" "$WORK/log.out" 2>/dev/null
    [ $ok -eq 1 ] || fail "see above"
    [ $status -eq 0 ] || fail "exit status $status"
    grep -qF "File System Stats" "$log" || fail "the log did not reach the end of the shutdown"
    if grep -inE "error|couldn.t|could not|cannot|failed|unknown|not found" "$log"; then fail "an error line in log.txt"; fi
    exit 0'
status=$?
[ $status -eq 0 ] && echo "local player smoke: the host entered its game, the town was drawn and a visitor saw the host"
exit $status
