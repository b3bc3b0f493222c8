#!/usr/bin/env bash
# The name check on a scratch tree: two test sources of one name in different
# folders are both named and fail it; a fixture file of that name does not
# count, and the tree passes once one is renamed.
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

mkdir -p "$tree/tests/game/defs" "$tree/tests/game/world" "$tree/tests/fixtures/x" "$tree/bench/game" "$tree/fuzz/game"
touch "$tree/tests/game/defs/EffectTest.cpp" "$tree/tests/game/world/EffectTest.cpp" \
  "$tree/tests/fixtures/x/EffectTest.cpp" "$tree/bench/game/EffectBench.cpp" "$tree/fuzz/game/fuzz_effect.cpp"
out=$("$check" "$tree" 2>&1) && fail "two sources of one name passed"
grep -qx '  tests/game/defs/EffectTest.cpp' <<<"$out" || fail "the first of the pair is not named: $out"
grep -qx '  tests/game/world/EffectTest.cpp' <<<"$out" || fail "the second of the pair is not named: $out"
grep -q fixtures <<<"$out" && fail "a fixture file was counted: $out"

mv "$tree/tests/game/defs/EffectTest.cpp" "$tree/tests/game/defs/EffectBaseTest.cpp"
"$check" "$tree" >/dev/null 2>&1 || fail "a tree of distinct names failed"
exit 0
