#!/usr/bin/env bash
# harness_flood.sh NET_HARNESS [FLOOD_SECONDS]: an open four-slot server with
# its host's client, flooded from 127.0.0.1 by 200 strangers, each of them
# sending its join again and again without reading the reply, one-byte
# keep-alives, LAN queries and random datagrams; an honest client started
# into the flood joins and reaches the game. The server sends back less than
# it receives, and its log stays short. A flood of 70 s or more also gets the
# server's summary line of what it turned away.
set -uo pipefail
harness=$1
seconds=${2:-12}
source "$(dirname "$0")/harness_common.sh"

"$harness" server --max-players 4 --host-client --name Vale --seconds $((seconds + 30)) \
  >"$work/server.out" 2>&1 &
pids+=($!)
server=$(port_of "$work/server.out" server) || fail "the server did not start"
wait_for "$work/server.out" "^record Host state 2" 10 || fail "the host's client did not enter"

"$harness" flood --target "127.0.0.1:$server" --strangers 200 --rate 20 --seconds "$seconds" \
  >"$work/flood.out" 2>&1 &
flood_pid=$!
pids+=($flood_pid)
port_of "$work/flood.out" flood >/dev/null || fail "the flood did not start"
sleep 2

"$harness" client --server "127.0.0.1:$server" --name Honest --seconds $((seconds + 10)) \
  >"$work/honest.out" 2>&1 &
honest_pid=$!
pids+=($honest_pid)
wait_for "$work/honest.out" "^state 5" 20 || fail "the honest client did not reach the game"
wait_for "$work/server.out" "^record Honest state 3" 5 || fail "the honest client has no player"
grep -q 'ServerFull' "$work/honest.out" && fail "the honest client was told the server is full"

wait "$flood_pid"
read -r _ _ sent _ sent_bytes _ received _ received_bytes < <(grep '^flood sent' "$work/flood.out")
[ -n "${sent_bytes:-}" ] || fail "the flood did not count"
echo "flood: $sent datagrams ($sent_bytes bytes) sent, $received ($received_bytes bytes) back"
[ "$received_bytes" -lt "$sent_bytes" ] || fail "the server sent back more than it was sent"
# Records come and go, each with its line; every other line is rate-limited.
lines=$(grep -cvE '^(record|gone|player) ' "$work/server.out")
echo "server lines beside the records: $lines"
[ "$lines" -lt $((seconds * 12 + 40)) ] || fail "the flood filled the server's log"
if [ "$seconds" -ge 70 ]; then
  grep -q 'Turned away from the network in the last' "$work/server.out" || fail "no summary of what was turned away"
fi
kill "$honest_pid" 2>/dev/null
wait "$honest_pid" 2>/dev/null
grep -c "^gone Stranger" "$work/server.out" | xargs echo "strangers' joins freed:"
echo "flood scenario passed"
