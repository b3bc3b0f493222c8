#!/usr/bin/env bash
# harness_master.sh NET_HARNESS: an internet game on 127.0.0.1. The test master
# server at a port the system chose (so that two runs do not meet) lists servers at an address that leads nowhere and
# tampers with its first list; a server logs in and announces itself; a client
# logs in, lists (the tampered list is ignored, the next one taken), searches,
# changes zone and joins the listed server through the master server's
# introduction; the master server renews the server's session, and the server
# logs in again silently and announces itself again; the client's zones.cfg is
# written; at the end the server withdraws and both log out.
set -uo pipefail
harness=$1
source "$(dirname "$0")/harness_common.sh"

"$harness" master --port 0 --key-file "$work/key.txt" --unreachable-listing --tamper-lists 1 --relogin-after 2 \
  --seconds 100 >"$work/master.out" 2>&1 &
master_pid=$!
pids+=($master_pid)
wait_for "$work/master.out" "^master [0-9]+" 10 || fail "the master server did not start"
master_port=$(port_of "$work/master.out" master) || fail "the master server printed no port"

"$harness" server --internet --master-key-file "$work/key.txt" --master-port "$master_port" --name "Vale of Ash" --max-players 4 \
  --seconds 90 >"$work/server.out" 2>&1 &
server_pid=$!
pids+=($server_pid)
wait_for "$work/server.out" "^announcing" 15 || fail "the server did not log in"
wait_for "$work/master.out" "^announced Vale of Ash players 0" 5 || fail "the server was not announced"

mkdir -p "$work/user"
"$harness" client --internet --master-key-file "$work/key.txt" --master-port "$master_port" --name Alda --search ash --zone 1 \
  --user-dir "$work/user" --seconds 60 >"$work/client.out" 2>&1 &
client_pid=$!
pids+=($client_pid)
wait_for "$work/client.out" "^master state 2" 15 || fail "the client did not log in"
wait_for "$work/master.out" "^tampered list" 5 || fail "no list was tampered with"
wait_for "$work/client.out" "^listed 1" 15 || fail "the client did not take the second list"
# The tampered answer put nothing in the list: the list came with the second answer.
[ "$(grep -c '^listed$' "$work/master.out")" -ge 2 ] || fail "the list was not asked for again"
wait_for "$work/master.out" "^searched ash" 5 || fail "the client did not search"
wait_for "$work/client.out" "^searched 1" 5 || fail "the search found nothing"
wait_for "$work/master.out" "^zone 1" 5 || fail "the client did not change zone"
wait_for "$work/client.out" "^zone Zone_East" 5 || fail "the zone change was not answered"
wait_for "$work/master.out" "^introduced" 20 || fail "the client was not introduced"
wait_for "$work/client.out" "^state 2" 15 || fail "the client did not join through the introduction"
wait_for "$work/server.out" "^record Alda state" 5 || fail "the server has no record of the client"
grep -q "^zone0Name \"Zone_North\"$" "$work/user/zones.cfg" || fail "zones.cfg was not written"
grep -q "^zone1ServerName \"127.0.0.1\"$" "$work/user/zones.cfg" || fail "zones.cfg is not whole"

# The renewal: a new session for the server, and its announcement again.
wait_for "$work/master.out" "^relogin" 20 || fail "the master server did not renew the session"
renewed() {
  awk '/^relogin/ { r = 1 } r && /^session/ { s = 1 } s && /^announced Vale of Ash/ { found = 1 } END { exit !found }' \
    "$work/master.out"
}
for _ in $(seq 1 200); do renewed && break; sleep 0.05; done
renewed || fail "the server did not log in and announce again"
[ "$(grep -c '^master state 2' "$work/server.out")" -ge 2 ] || fail "the server's renewal was not silent and whole"

kill "$client_pid"
wait "$client_pid" 2>/dev/null
kill "$server_pid"
wait "$server_pid" 2>/dev/null
wait_for "$work/master.out" "^withdrawn" 5 || fail "the server did not withdraw"
wait_for "$work/master.out" "^logout" 5 || fail "nobody logged out"
kill "$master_pid"
wait "$master_pid" 2>/dev/null
cat "$work/master.out"
echo "master-server scenario passed"
