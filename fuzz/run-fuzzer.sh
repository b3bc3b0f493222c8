#!/usr/bin/env bash
# run-fuzzer.sh BINARY WORKDIR SEEDS: a short, time-boxed libFuzzer run over a
# copy of the seed corpus; any crash or sanitizer report fails it.
set -euo pipefail
bin=$1 work=$2 seeds=$3
seconds=${GRIMVALE_FUZZ_SECONDS:-5}
rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
if [ -d "$seeds" ]; then cp -r "$seeds"/. "$work/corpus/"; fi
exec "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus"
