#!/usr/bin/env bash
# The layer check on a small tree of four libraries in order (low, mid, high,
# top) and one without a row: each fault below is named, with its file and its
# rule, and nothing else is; the dependency faults alone fail the --deps form.
set -uo pipefail
check=$1
fixture=$2

fail() {
  echo "FAILED: $*"
  exit 1
}

deps_faults=(
  "mid/CMakeLists.txt: mid depends on high, which stands above it in the library order (the README's table)"
  "high/CMakeLists.txt: high depends on low (high -> mid -> low), which high never depends on"
  "top/CMakeLists.txt: the DEPS of top (high) are not its row's of the README's table (high mid)"
  "top/CMakeLists.txt: top depends on low (top -> high -> mid -> low), but top depends only on high mid"
  "lost/CMakeLists.txt: lost has no row in the README's table of libraries, so it has no place in the order"
)
include_faults=(
  'low/Up.h:4: low includes "high/High.h" of high, which low does not depend on'
  'low/Angle.h:3: low includes <high/High.h> of high, which low does not depend on'
  'low/Dots.h:3: low includes "../high/High.h" (high/High.h) of high, which low does not depend on'
  'low/Stray.h:3: includes "../../../outside.h", which is no file of the tree'
  'low/Stray.h:4: low includes "loose/Loose.h", which belongs to no library'
  'low/Stray.h:5: includes "nowhere/None.h", which is no file of the tree'
  # Its DEPS name high, but they run up the order and make nothing of high legal.
  'mid/Mid.h:3: mid includes "high/High.h" of high, which mid does not depend on'
  'top/Top.h:4: top includes "mid/Mid.h" of mid, which top never includes'
)

# The lines of a run that name a fault (everything but the closing count).
faults_of() { grep -v 'fault(s) against the layers' <<<"$1" | sort; }
expect_faults() {
  local out=$1
  shift
  local expected
  expected=$(printf '%s\n' "$@" | sort)
  if [ "$(faults_of "$out")" != "$expected" ]; then
    echo "$out"
    diff <(echo "$expected") <(faults_of "$out")
    return 1
  fi
}

out=$("$check" --deps "$fixture/layers.txt" "$fixture" 2>&1)
rc=$?
[ $rc -ne 0 ] || fail "--deps passed DEPS against the order and the rules"
expect_faults "$out" "${deps_faults[@]}" || fail "--deps did not name exactly the dependency faults"

out=$("$check" "$fixture/layers.txt" "$fixture" 2>&1)
rc=$?
[ $rc -ne 0 ] || fail "the check passed a tree against its layers"
expect_faults "$out" "${deps_faults[@]}" "${include_faults[@]}" || fail "the check did not name exactly the faults"
exit 0
