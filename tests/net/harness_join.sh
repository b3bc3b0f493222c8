#!/usr/bin/env bash
# harness_join.sh NET_HARNESS: a passworded server for three players with its
# host's client through the loopback queue, and three clients, each a process
# of its own, all on 127.0.0.1: A joins from the LAN list; B, through a proxy
# that looks for the password in every datagram, is refused for a wrong
# password, then joins, leaves and enters again; C finds the server full; A,
# killed, is dropped within the server's minute (its clock runs ten times as
# fast). A and B reach the game: the server's record in state 3 with a player,
# the client in state 5.
set -uo pipefail
harness=$1
source "$(dirname "$0")/harness_common.sh"

"$harness" server --password "open sesame" --max-players 3 --host-client --name Vale --time-scale 10 \
  --seconds 90 >"$work/server.out" 2>&1 &
pids+=($!)
server=$(port_of "$work/server.out" server) || fail "the server did not start"
wait_for "$work/server.out" "^record Host state 2" 10 || fail "the host's client did not enter"

"$harness" proxy --upstream "127.0.0.1:$server" --watch "open sesame" --seconds 90 >"$work/proxy.out" 2>&1 &
proxy_pid=$!
pids+=($proxy_pid)
proxy=$(port_of "$work/proxy.out" proxy) || fail "the proxy did not start"

# A, from the LAN list.
"$harness" client --lan "127.0.0.1:$server" --name Alda --password "open sesame" --seconds 80 \
  >"$work/a.out" 2>&1 &
a_pid=$!
pids+=($a_pid)
wait_for "$work/a.out" "^server Vale - 1 / 3 \(\?\) \\\$\\\$PasswordRequiredShort\\\$\\\$" 10 ||
  fail "A did not list the server"
wait_for "$work/server.out" "^record Alda state 2" 15 || fail "A did not enter"
# No idle message need come: the server sends nothing unasked until the
# client's first sequenced message shows it read its reply, and by then it may have its player.
wait_for "$work/a.out" "^state 4" 5 || fail "A did not send its character"
wait_for "$work/a.out" "^state 5" 10 || fail "A did not reach the game"
wait_for "$work/server.out" "^record Alda state 3" 5 || fail "A has no player in the server's game"

# B, through the proxy: a wrong password first.
"$harness" client --server "127.0.0.1:$proxy" --name Bram --password "wrong" --seconds 20 >"$work/b1.out" 2>&1 ||
  fail "B's first client failed"
grep -q '^message \$\$NetworkMessageIncorrectPassword\$\$' "$work/b1.out" || fail "B was not refused"
grep -q '^state 0' "$work/b1.out" || fail "B did not end idle"

"$harness" client --server "127.0.0.1:$proxy" --name Bram --password "open sesame" --leave-after 1 \
  --seconds 60 >"$work/b.out" 2>&1 &
b_pid=$!
pids+=($b_pid)
wait_for "$work/server.out" "^record Bram state 2" 15 || fail "B did not enter"
wait_for "$work/b.out" "^state 5" 10 || fail "B did not reach the game"
wait_for "$work/server.out" "^record Bram state 3" 5 || fail "B has no player in the server's game"
wait_for "$work/b.out" "^entered" 10 || fail "B did not leave and enter again"
wait_for "$work/server.out" "^record Bram state 1" 5 || fail "B's record did not go back to joined"
# Entering again brings the record back to the level data.
entered_again() {
  awk '/^record Bram state 1/ { left = 1 } left && /^record Bram state 2/ { found = 1 } END { exit !found }' \
    "$work/server.out"
}
for _ in $(seq 1 200); do entered_again && break; sleep 0.05; done
entered_again || fail "B did not enter again"

# C: the host, A and B fill the server.
"$harness" client --server "127.0.0.1:$server" --name Cato --password "open sesame" --seconds 20 \
  >"$work/c.out" 2>&1 || fail "C's client failed"
grep -q '^message \$\$NetworkMessageServerFull\$\$' "$work/c.out" || fail "C was not refused as full"

# A, killed, is dropped within the server's minute: six seconds here.
kill -9 "$a_pid"
wait "$a_pid" 2>/dev/null
wait_for "$work/server.out" "^gone Alda" 12 || fail "A was not dropped"
grep -q "^gone Bram" "$work/server.out" && fail "B was dropped"

# The password never crossed the proxy.
kill "$b_pid"
wait "$b_pid" 2>/dev/null
kill "$proxy_pid"
wait "$proxy_pid" 2>/dev/null
grep -qE '^up received [1-9]' "$work/proxy.out" || fail "nothing went through the proxy"
grep -qE '^up .* watched 0$' "$work/proxy.out" || fail "the password went up through the proxy"
grep -qE '^down .* watched 0$' "$work/proxy.out" || fail "the password came down through the proxy"
cat "$work/server.out" "$work/proxy.out"
echo "join scenario passed"
