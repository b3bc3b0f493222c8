#!/usr/bin/env bash
# harness_exchange.sh NET_HARNESS: two net_harness peers, each a process of its
# own, exchange messages through a net_harness proxy that damages the traffic,
# all on 127.0.0.1 at ports the system chooses. Every state one end committed
# must be one the other end kept for that message, and every command must have
# run once, in order.
set -uo pipefail
harness=$1
source "$(dirname "$0")/harness_common.sh"

"$harness" peer --role server --messages 300 --rate 100 --seconds 60 --dump "$work/server.dump" >"$work/server.out" &
server=$!
pids+=("$server")
server_port=$(port_of "$work/server.out") || exit 1
"$harness" proxy --upstream "127.0.0.1:$server_port" --seed 5 --loss 0.1 --duplicate 0.05 --reorder 0.3 \
  --reorder-window 60 --jitter 10 --truncate 0.01 --seconds 60 >"$work/proxy.out" &
proxy=$!
pids+=("$proxy")
proxy_port=$(port_of "$work/proxy.out") || exit 1
"$harness" peer --role client --peer "127.0.0.1:$proxy_port" --messages 300 --rate 100 --seconds 60 \
  --dump "$work/client.dump" >"$work/client.out" &
client=$!
pids+=("$client")

status=0
wait "$client" || status=1
wait "$server" || status=1
kill "$proxy" 2>/dev/null
wait "$proxy" 2>/dev/null
cat "$work/client.out" "$work/server.out" "$work/proxy.out"

# check RECEIVER_DUMP SENDER_DUMP
check() {
  awk 'FNR == NR { if ($1 == "sent") sent[$2] = $3; if ($1 == "queued") queued = $2; next }
       $1 == "commit" { commits++; if (sent[$2] != $3) mismatched++ }
       $1 == "ran" { if ($2 != ran) disordered++; ran++ }
       END {
         printf "%d commits, %d not as sent; %d of %d commands run, %d out of order\n",
                commits, mismatched, ran, queued, disordered
         exit (commits < 100 || mismatched || disordered || ran != queued)
       }' "$2" "$1"
}
check "$work/client.dump" "$work/server.dump" || status=1
check "$work/server.dump" "$work/client.dump" || status=1
exit $status
