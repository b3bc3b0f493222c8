#!/usr/bin/env bash
# harness_faults_from_start.sh NET_HARNESS [RUNS] [FAULT_SECONDS]: RUNS times
# (default 1), a server with 60 wandering entities and two clients that join it
# through one proxy, all on 127.0.0.1. From the first datagram the proxy loses
# 20%, duplicates 30%, reorders within 200 ms and delays 50 to 150 ms, for
# FAULT_SECONDS (default 40), then it is clean for ten seconds. The clients
# enter under the faults, so their first full states come in pieces that
# overtake each other. Each client must commit states while the faults last,
# every state it committed must be the one the server sent in that message,
# and each must commit within 5 s of the faults' end. Every run must pass.
set -uo pipefail
harness=$1
runs=${2:-1}
faults=${3:-40}
source "$(dirname "$0")/harness_common.sh"

end=$((faults + 10))

# check CLIENT FAULTS_MS CLEAN_MS: commits during the faults, all as sent, one
# within 5 s of the faults' end. It prints when the client entered the game,
# its first commit after that and the longest wait between two commits while
# the faults lasted.
check() {
  local entered
  entered=$(awk '$1 == "in" && $2 == "game" { print $3; exit }' "$work/$1.out")
  awk -v start="$2" -v clean="$3" -v entered="${entered:-0}" '
    FNR == NR { if ($1 == "sent") sent[$2 " " $3] = $4; next }
    $1 == "commit" {
      commits++
      key = $2 " " $3
      if (!(key in sent)) unknown++
      else if (sent[key] != $4) mismatched++
      if ($6 >= start && $6 < clean) {
        during++
        if (last != "" && $6 - last > gap) gap = $6 - last
        if (last == "" && entered > 0) first = $6 - entered
        last = $6
      }
      if ($6 >= clean && $6 <= clean + 5000) settled++
    }
    END {
      if (last != "" && clean - last > gap) gap = clean - last
      format = "%s: in the game %.1f s in, %d commits, %d during the faults, the first %.1f s after entering, "
      format = format "at most %.1f s between two, %d not as sent, %d unknown, %d in the 5 s after\n"
      printf format, FILENAME,
             (entered > 0 ? (entered - start) / 1000 : -1), commits, during, first / 1000, gap / 1000, mismatched,
             unknown, settled
      exit (!during || mismatched || unknown || !settled)
    }' "$work/server.dump" "$work/$1.dump"
}

run_once() {
  local run=$1
  rm -f "$work"/*.out "$work"/*.dump
  "$harness" server --entities 60 --name Vale --seconds $((end + 4)) --dump "$work/server.dump" \
    >"$work/server.out" 2>&1 &
  local server_pid=$!
  pids+=($server_pid)
  local server
  server=$(port_of "$work/server.out" server) || fail "run $run: the server did not start"
  "$harness" proxy --upstream "127.0.0.1:$server" --seed "$RANDOM" --loss 0.2 --duplicate 0.3 --reorder 0.3 \
    --reorder-window 200 --delay 50 --jitter 100 --faults-at 0 --clean-at "$faults" --seconds $((end + 2)) \
    >"$work/proxy.out" 2>&1 &
  pids+=($!)
  local proxy
  proxy=$(port_of "$work/proxy.out" proxy) || fail "run $run: the proxy did not start"
  local client_pids=()
  local i=0
  for name in a b; do
    "$harness" client --server "127.0.0.1:$proxy" --name "Walker$name" --walk --seed $((run * 2 + i)) \
      --seconds "$end" --dump "$work/$name.dump" >"$work/$name.out" 2>&1 &
    client_pids+=($!)
    pids+=($!)
    i=$((i + 1))
  done
  local status=0
  for p in "${client_pids[@]}"; do wait "$p" || status=1; done
  [ $status -eq 0 ] || fail "run $run: a client failed"
  wait "$server_pid" || fail "run $run: the server failed"
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  pids=()
  grep -l "AddressSanitizer\|LeakSanitizer\|runtime error:" "$work"/*.out && fail "run $run: a sanitizer reported"
  local faults_ms clean_ms
  faults_ms=$(awk '$1 == "phase" && $2 == "faults" { print $3; exit }' "$work/proxy.out")
  clean_ms=$(awk '$1 == "phase" && $2 == "settle" { print $3; exit }' "$work/proxy.out")
  [ -n "$faults_ms" ] && [ -n "$clean_ms" ] || fail "run $run: the proxy did not go through its phases"
  for name in a b; do
    grep -q "^final state 5 " "$work/$name.out" || fail "run $run: client $name is not in the game at the end"
    check "$name" "$faults_ms" "$clean_ms" || fail "run $run: client $name"
  done
  grep "^up \|^down " "$work/proxy.out"
}

for run in $(seq 1 "$runs"); do
  echo "run $run of $runs"
  run_once "$run"
done
echo "faults from the start: $runs of $runs runs passed"
