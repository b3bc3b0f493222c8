#!/usr/bin/env bash
# harness_mirror.sh NET_HARNESS: a server on the sample world with 40
# wandering entities and 8 monsters of two warring factions (their health
# goes up and down), and a newcomer whose game client reads the game section
# and the entities (--mirror game) through a proxy that loses, duplicates,
# reorders and delays, all on 127.0.0.1. For every state the newcomer
# committed, the entities its game client holds (number, entry, health,
# position) must be those the server sent in that message, with the same
# values, and its player covenant (index, money, lifestone, recruits by
# monster type and level, name) the one sent with that message.
set -uo pipefail
harness=$1
source "$(dirname "$0")/harness_common.sh"

seconds=14
"$harness" server --entities 40 --monsters 8 --name Vale --seconds $((seconds + 4)) --dump "$work/server.dump" --dump-entities \
  >"$work/server.out" 2>&1 &
server_pid=$!
pids+=($server_pid)
server=$(port_of "$work/server.out" server) || fail "the server did not start"

"$harness" proxy --upstream "127.0.0.1:$server" --seed 7 --loss 0.1 --duplicate 0.1 --reorder 0.2 \
  --reorder-window 150 --delay 20 --jitter 60 --faults-at 3 --seconds $((seconds + 2)) >"$work/proxy.out" 2>&1 &
pids+=($!)
proxy=$(port_of "$work/proxy.out" proxy) || fail "the proxy did not start"

"$harness" client --server "127.0.0.1:$proxy" --name Newcomer --walk --mirror game --seconds "$seconds" \
  --dump "$work/client.dump" >"$work/client.out" 2>&1 || fail "the client failed"
wait "$server_pid" || fail "the server failed"

grep -q "^final state 5 " "$work/client.out" || fail "the client is not in the game at the end"
grep -l "AddressSanitizer\|LeakSanitizer\|runtime error:" "$work"/*.out && fail "a sanitizer reported"

# Per committed state: the client's entity lines against the server's of that message.
awk '
  FNR == NR { if ($1 == "entity") { k = $2 " " $3; sent[k] = sent[k] "|" $4 " " $5 " " $6 " " $7 " " $8 " " $9 } ; next }
  $1 == "entity" { k = $2 " " $3; held[k] = held[k] "|" $4 " " $5 " " $6 " " $7 " " $8 " " $9; seen[k] = 1 }
  END {
    for (k in seen) {
      commits++
      if (!(k in sent)) unknown++
      else if (sent[k] != held[k]) { mismatched++; if (!shown++) print "first difference at " k ":\n sent " sent[k] "\n held " held[k] }
      n = split(held[k], parts, "|"); entities += n - 1
    }
    printf "%d commits with entities (%d entity lines), %d unknown, %d not as sent\n", commits, entities, unknown, mismatched
    exit (commits < 20 || unknown || mismatched)
  }' "$work/server.dump" "$work/client.dump" || fail "the game client does not hold what the server sent"
# And the player's covenant after each commit: as its section went with that message.
awk '
  function rest(line) { sub(/^[^ ]+ [^ ]+ [^ ]+ /, "", line); return line }
  FNR == NR { if ($1 == "covenant") sent[$2 " " $3] = rest($0); next }
  $1 == "covenant" {
    commits++
    k = $2 " " $3
    if (!(k in sent)) unknown++
    else if (sent[k] != rest($0)) { mismatched++; if (!shown++) print "first difference at " k ":\n sent " sent[k] "\n held " rest($0) }
  }
  END {
    printf "%d commits with the covenant, %d unknown, %d not as sent\n", commits, unknown, mismatched
    exit (commits < 20 || unknown || mismatched)
  }' "$work/server.dump" "$work/client.dump" || fail "the game client does not hold the covenant the server sent"
# And the local player after each commit: its number and stats as its state went.
awk '
  function rest(line) { sub(/^[^ ]+ [^ ]+ [^ ]+ /, "", line); return line }
  FNR == NR { if ($1 == "player") sent[$2 " " $3] = rest($0); next }
  $1 == "player" {
    commits++
    k = $2 " " $3
    if (!(k in sent)) unknown++
    else if (sent[k] != rest($0)) { mismatched++; if (!shown++) print "first difference at " k ":\n sent " sent[k] "\n held " rest($0) }
  }
  END {
    printf "%d commits with the player, %d unknown, %d not as sent\n", commits, unknown, mismatched
    exit (commits < 20 || unknown || mismatched)
  }' "$work/server.dump" "$work/client.dump" || fail "the game client's player is not the one the server sent"
grep -q "^game client player [0-9]* body 1" "$work/client.out" || fail "the game client's player has no body"
grep "^game client" "$work/client.out"
echo "mirror scenario passed"
