#!/usr/bin/env bash
# savedump reads a character file with the client's reader: its name, class,
# level, place, stats by name and use slots; a damaged file does not read.
set -euo pipefail
savedump=$1
# The full character of the fuzz corpus: a level-7 Warden with four use slots.
seed=$2
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT
mkdir -p "$user/chars"
cp "$seed" "$user/chars/Aldra.chr"
out=$("$savedump" character "$user/chars/Aldra.chr")
head -8 <<<"$out"
for line in "name Aldra" "class ClassWarden" "level 7" "position 0 310.0 290.0" "facing 5" "stats 114" \
  "  Money 1284" "funStats 29" "  Kills 9" "useSlots 4" "  3: 1 5 6 7"; do
  grep -qx "$line" <<<"$out" || { echo "FAILED: no line '$line'"; exit 1; }
done
head -c 100 "$seed" >"$user/chars/Cut.chr"
if "$savedump" character "$user/chars/Cut.chr" 2>/dev/null; then exit 1; fi
if "$savedump" character "$user/chars/../x.chr" 2>/dev/null; then exit 1; fi
echo "savedump character checks passed"
