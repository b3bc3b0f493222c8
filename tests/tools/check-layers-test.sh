#!/usr/bin/env bash
# The layer check on a two-library tree: a lower library that includes the
# higher one and a header that does not exist are named with file and line;
# includes downwards and beside the file pass.
set -uo pipefail
check=$1
fixture=$2

out=$("$check" "$fixture/layers.txt" "$fixture" 2>&1)
rc=$?
echo "$out"
fail() { echo "FAILED: $*"; exit 1; }
[ $rc -ne 0 ] || fail "the check passed a tree against its layers"
grep -qx 'low/Up.h:4: low includes "high/High.h" of high, which low does not depend on' <<<"$out" ||
  fail "the upward include is not named"
grep -qx 'low/Stray.h:5: includes "nowhere/None.h", which is no file of the tree' <<<"$out" ||
  fail "the missing header is not named"
[ "$(grep -c ':[0-9]*: ' <<<"$out")" -eq 2 ] || fail "more than the two faults reported"
exit 0
