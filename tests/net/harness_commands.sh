#!/usr/bin/env bash
# harness_commands.sh NET_HARNESS: a server sends a client, through a proxy
# that loses, repeats and reorders datagrams, lines no server may run on a
# client, then 500 numbered test commands; the client sends 500 of its own.
# All on 127.0.0.1. The client keeps running, only the last shared handle
# takes effect, every refusal is counted, and each test command runs once,
# in order, at the other end.
set -uo pipefail
harness=$1
source "$(dirname "$0")/harness_common.sh"

cat >"$work/lines.txt" <<'LINES'
quit
openBrowser http://example.invalid
serverCommand kick Hero
joinServerByIP
keyPress 1 1 0
ServerPassword x
hnd 3 ../../etc/passwd
hnd 99999 a.ogg
hnd 3 Sounds/test.ogg
LINES

"$harness" server --commands "$work/lines.txt" --numbered 500 --seconds 100 >"$work/server.out" 2>&1 &
server_pid=$!
pids+=($server_pid)
server=$(port_of "$work/server.out" server) || fail "the server did not start"
"$harness" proxy --upstream "127.0.0.1:$server" --seed 11 --loss 0.1 --duplicate 0.05 --reorder 0.2 \
  --reorder-window 40 --jitter 5 --seconds 100 >"$work/proxy.out" 2>&1 &
pids+=($!)
proxy=$(port_of "$work/proxy.out" proxy) || fail "the proxy did not start"

"$harness" client --server "127.0.0.1:$proxy" --name Hero --numbered 500 --until-commands 500 --seconds 80 \
  >"$work/client.out" 2>&1 || fail "the client failed"
kill -TERM "$server_pid"
wait "$server_pid" 2>/dev/null

grep -q '^quit ran' "$work/client.out" && fail "the server's quit ran on the client"
# Unknown to the harness's client: the variable assignment and the game's news of the join.
grep -qE '^commands from-server 500 bad 0 exact yes refused 5 unknown 2 values 2 handle3 Sounds/test.ogg$' \
  "$work/client.out" || fail "the client ran other than the server's test commands and last handle"
grep -qE '^commands from-client 500 bad 0 exact yes$' "$work/server.out" ||
  fail "the server did not run the client's commands once each, in order"
grep -q '^Refused a command of the server - quit$' "$work/client.out" || fail "no line for the refused quit"
grep -q '^Unknown command - ServerPassword x$' "$work/client.out" || fail "no line for the variable assignment"
grep -q 'Refused the shared handle 3 ../../etc/passwd' "$work/client.out" || fail "no line for the path"
echo "the client ran only what the server may send; 500 commands each way ran once, in order"
