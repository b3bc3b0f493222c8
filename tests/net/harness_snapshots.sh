#!/usr/bin/env bash
# harness_snapshots.sh NET_HARNESS [FAULT_SECONDS]: a server with 60 wandering
# entities, its host's client through the loopback queue and three remote
# clients, each through a proxy of its own, all on 127.0.0.1. The proxies are
# clean while the clients join, then lose 20%, duplicate 10%, reorder within
# 200 ms, delay 50 to 150 ms and truncate 1% for FAULT_SECONDS (default 20),
# while a third socket sends the server garbage; then they are clean for ten
# seconds, then flip bits and add garbage inside the flow for ten more. Every
# state a client committed before the bit flips must be the one the server
# sent in that message, with the entities the server's state held after it;
# each client must commit within 5 s of the faults' end a state that holds
# every entity relevant to its player then; the client at
# 1000 bytes per second must stay within its rate; nothing may crash and every
# client must still be in the game at the end.
set -uo pipefail
harness=$1
faults=${2:-20}
source "$(dirname "$0")/harness_common.sh"

join=6
clean_at=$((join + faults))
damage_at=$((clean_at + 10))
end=$((damage_at + 10))

fail() {
  echo "FAILED: $*"
  for f in "$work"/*.out; do
    echo "---- $(basename "$f")"
    tail -20 "$f"
  done
  exit 1
}

"$harness" server --host-client --walk-host --entities 60 --name Vale --seconds $((end + 4)) \
  --dump "$work/server.dump" >"$work/server.out" 2>&1 &
server_pid=$!
pids+=($server_pid)
server=$(port_of "$work/server.out" server) || fail "the server did not start"

faulty=(--loss 0.2 --duplicate 0.1 --reorder 0.3 --reorder-window 200 --delay 50 --jitter 100 --truncate 0.01)
proxy_ports=()
for name in a b c; do
  "$harness" proxy --upstream "127.0.0.1:$server" --seed "$RANDOM" "${faulty[@]}" --faults-at $join \
    --clean-at $clean_at --damage-at $damage_at --late-flip 0.05 --late-garbage 0.05 --seconds $((end + 2)) \
    >"$work/proxy-$name.out" 2>&1 &
  pids+=($!)
  proxy_ports+=("$(port_of "$work/proxy-$name.out" proxy)")
done
"$harness" noise --target "127.0.0.1:$server" --rate 100 --seconds $clean_at >"$work/noise.out" 2>&1 &
pids+=($!)

client_pids=()
rates=(6000 6000 1000)
i=0
for name in a b c; do
  "$harness" client --server "127.0.0.1:${proxy_ports[$i]}" --name "Walker$name" --walk --seed $((i + 1)) \
    --rate "${rates[$i]}" --seconds "$end" --dump "$work/$name.dump" >"$work/$name.out" 2>&1 &
  client_pids+=($!)
  pids+=($!)
  i=$((i + 1))
done

status=0
for p in "${client_pids[@]}"; do wait "$p" || status=1; done
[ $status -eq 0 ] || fail "a client failed"
clients_done=$(date +%s%3N)
wait "$server_pid" || fail "the server failed"
for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done

for name in a b c; do
  grep -q "^final state 5 " "$work/$name.out" || fail "client $name is not in the game at the end"
done
# Under the sanitizers their reports end up in the outputs.
grep -l "AddressSanitizer\|LeakSanitizer\|runtime error:" "$work"/*.out && fail "a sanitizer reported"
# The clients disconnect as they end; none may have gone before.
awk -v done="$clients_done" '$1 == "gone" && $3 < done - 3000 { bad = 1 } END { exit bad }' "$work/server.out" ||
  fail "a client was dropped"

clean_ms=$(awk '$1 == "phase" && $2 == "settle" { print $3; exit }' "$work/proxy-a.out")
damage_ms=$(awk '$1 == "phase" && $2 == "damage" { print $3; exit }' "$work/proxy-a.out")
[ -n "$clean_ms" ] && [ -n "$damage_ms" ] || fail "the proxies did not go through their phases"

# check CLIENT_DUMP MINIMUM: every commit before the damage is as sent, with
# the entities the server's state held after that message; one commit within
# 5 s of the faults' end held every entity relevant to the player.
check() {
  awk -v clean="$clean_ms" -v damage="$damage_ms" -v minimum="$2" '
    FNR == NR { if ($1 == "sent") { k = $2 " " $3; sent[k] = $4; held[k] = $5; complete[k] = $6 }; next }
    $1 == "commit" && $6 < damage {
      commits++
      key = $2 " " $3
      if (!(key in sent)) unknown++
      else { if (sent[key] != $4) mismatched++; if (held[key] != $5) strangers++ }
      if ($6 >= clean && $6 <= clean + 5000 && complete[key]) settled++
    }
    END {
      printf "%s: %d commits, %d not as sent, %d unknown, %d with other entities, %d whole in the 5 s after the faults\n",
             FILENAME, commits, mismatched, unknown, strangers, settled
      exit (commits < minimum || mismatched || unknown || strangers || !settled)
    }' "$work/server.dump" "$1"
}
check "$work/a.dump" 40 || fail "client a"
check "$work/b.dump" 40 || fail "client b"
check "$work/c.dump" 5 || fail "client c"
check "$work/server.dump" 40 || fail "the host's client"

# The slow client's bytes as they left the server, against 1000 per second and 10%.
awk '$1 == "seconds" { s = $2 } $1 == "down" { for (i = 1; i < NF; i++) if ($i == "arrived") b = $(i + 1) }
     END { printf "slow client: %d bytes in %.1f s (%.0f per second)\n", b, s, b / s; exit (b > 1.1 * 1000 * s) }' \
  "$work/proxy-c.out" || fail "the slow client got more than its rate"

# Queues and memory within their caps.
awk '$1 == "clients" {
       for (i = 1; i < NF; i++) v[$i] = $(i + 1)
       printf "server: queue %d bytes, %d deletions, %d sounds at most, %d KB resident\n",
              v["queue"], v["deletions"], v["sounds"], v["rss"]
       bad = v["queue"] > 32768 || v["deletions"] > 1500 || v["sounds"] > 256 || v["rss"] > 1048576 || v["entities"] != 60
     }
     END { exit bad }' "$work/server.out" || fail "a queue or the memory grew past its cap"
grep "^up \|^down " "$work/proxy-a.out"
echo "snapshot scenario passed"
