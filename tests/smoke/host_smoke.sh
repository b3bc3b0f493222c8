#!/usr/bin/env bash
# The real program hosts a server from its console: on an X server of its own,
# keys sent to its window open the console and type "startServer"; a harness
# client finds the server at 127.0.0.1, joins and idles in its lobby;
# "disconnect" typed the same way sends the client away; SIGTERM ends the
# program with status 0 and no error line in its log.
#   host_smoke.sh GRIMVALE XPROBE NET_HARNESS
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
  "ServerName \"Smoke\"" >"$work/data/Zornhold/User/user.cfg"

export PROBE=$probe EXE=$(realpath "$exe") HARNESS=$harness WORK=$work SERVER_PORT=$server_port \
  USER_DIR=$work/data/Zornhold/User HELPERS=$(cd "$(dirname "$0")" && pwd)/xsession.sh
XDG_DATA_HOME=$work/data SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} \
  timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source "$HELPERS"
    start_program
    console startServer || fail "the keys could not be sent"

    "$HARNESS" client --lan "127.0.0.1:$SERVER_PORT" --name Visitor --seconds 60 >"$WORK/client.out" 2>&1 &
    client=$!
    ok=1
    wait_for "$WORK/client.out" "^server Smoke - 1 / 4 \(\?\) \\\$\\\$NoPasswordRequiredShort\\\$\\\$$" 20 ||
      { ok=0; echo "the client did not list the server"; }
    [ $ok -eq 1 ] && { wait_for "$WORK/client.out" "^idle slots 2$" 20 || { ok=0; echo "the client did not idle in the lobby"; }; }
    if [ $ok -eq 1 ]; then
      console disconnect || { ok=0; echo "the keys could not be sent"; }
      wait_for "$WORK/client.out" "^message \\\$\\\$NetworkMessageServerDisconnect\\\$\\\$$" 20 ||
        { ok=0; echo "the client was not told of the disconnect"; }
      wait_for "$WORK/client.out" "^state 0$" 10 || { ok=0; echo "the client did not end idle"; }
    fi
    kill $client 2>/dev/null
    wait $client 2>/dev/null
    [ $ok -eq 1 ] || { cat "$WORK/client.out"; fail "see above"; }
    end_on_sigterm
    exit 0'
status=$?
[ $status -eq 0 ] && echo "host smoke: a server started and ended from the console, a client joined and was sent away"
exit $status
