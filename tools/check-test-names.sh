#!/usr/bin/env bash
# No two test, benchmark or fuzz sources of one name: a test file is found by its
# name (docs/conventions.md), so a second one of that name hides where a
# failure is.
#   tools/check-test-names.sh ROOT
# The fixture files under tests/fixtures/ are data, not sources, and are left out.
set -euo pipefail
root=$1
duplicates=$(cd "$root" && find tests bench fuzz -path tests/fixtures -prune -o -type f -name '*.cpp' -print 2>/dev/null |
  awk -F/ '{ print $NF "\t" $0 }' | sort | awk -F'\t' '
    $1 == name { if (!shown) print first; print $2; shown = 1; next }
    { name = $1; first = $2; shown = 0 }')
if [ -n "$duplicates" ]; then
  echo "Test sources that share a name (rename one after what it tests):" >&2
  sed 's/^/  /' <<<"$duplicates" >&2
  exit 1
fi
echo "Test sources have names of their own"
