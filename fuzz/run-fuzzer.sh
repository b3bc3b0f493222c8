#!/usr/bin/env bash
# run-fuzzer.sh BINARY WORKDIR SEEDS: a short, time-boxed libFuzzer run over a
# copy of the seed corpus, with the dictionary SEEDS.dict when there is one;
# any crash or sanitizer report fails it.
set -euo pipefail
bin=$1 work=$2 seeds=$3
seconds=${GRIMVALE_FUZZ_SECONDS:-5}
rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
if [ -d "$seeds" ]; then cp -r "$seeds"/. "$work/corpus/"; fi
# A target's words, when it has them, beside its seeds: SEEDS.dict.
dict=()
if [ -f "$seeds.dict" ]; then dict=(-dict="$seeds.dict"); fi
exec "$bin" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus"
