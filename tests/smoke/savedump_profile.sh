#!/usr/bin/env bash
# savedump writes a fresh profile as the game writes it and reads it back with
# the client's reader; a name that is no file name of "chars" is refused.
set -euo pipefail
savedump=$1
# A profile of version 51 with a win of the sample adventure and a kill and death record.
seed=$2
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT
mkdir -p "$user/chars"
"$savedump" new-profile "$user/chars/Smoke.usr" Smoke
out=$("$savedump" profile "$user/chars/Smoke.usr")
echo "$out"
grep -qx 'name Smoke' <<<"$out"
grep -qx 'difficulty Champion' <<<"$out"
grep -qx 'unlocked 0' <<<"$out"
grep -qx 'adventures 0' <<<"$out"
grep -qx 'kills 0' <<<"$out"
cp "$seed" "$user/chars/Ann.usr"
out=$("$savedump" profile "$user/chars/Ann.usr")
echo "$out"
grep -qx 'name Ann the Bold' <<<"$out"
grep -qx 'difficulty Elite' <<<"$out"
grep -qx 'adventures 1' <<<"$out"
grep -qx '  World bestScore 212 trophy Bronze classes ClassWarden' <<<"$out"
grep -qx '  Beasts 5' <<<"$out"
grep -qx '  Beasts 2' <<<"$out"
# The user's name must be the file's.
if "$savedump" new-profile "$user/chars/Other.usr" Smoke 2>/dev/null; then exit 1; fi
if "$savedump" new-profile "$user/chars/../../x.usr" x 2>/dev/null; then exit 1; fi
test ! -e "$user/../x.usr"
# A damaged file does not read.
head -c 7 "$user/chars/Smoke.usr" >"$user/chars/Cut.usr"
if "$savedump" profile "$user/chars/Cut.usr" 2>/dev/null; then exit 1; fi
echo "savedump profile checks passed"
