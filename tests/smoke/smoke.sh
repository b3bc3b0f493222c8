#!/usr/bin/env bash
# Starts the staged program headless with a fresh user folder, lets it run
# frames, stops it with SIGTERM and checks that it shut down cleanly, with no
# error line of a missing entry or file (the game client's sounds, fonts and
# precache list among them).
#   smoke.sh path/to/stage/Grimvale/grimvale
set -euo pipefail

exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
folder=$(dirname "$exe")
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

fail() {
    echo "smoke: $*" >&2
    [ -f "$data/Zornhold/User/log.txt" ] && sed 's/^/  log: /' "$data/Zornhold/User/log.txt" >&2
    exit 1
}

mkdir -p "$data/Zornhold/User"
# Developer lines (the version among them) reach the log only with developer
# set; profiling proves that frames ran.
printf 'developer 1\nprofile 1\n' > "$data/Zornhold/User/user.cfg"
version=$(sed -n 's/^[[:space:]]*Version[[:space:]]*"\([^"]*\)".*/\1/p' "$folder/Assets/Database/system.gdb" | head -n 1)
[ -n "$version" ] || fail "no Version in the staged database"

cd "$folder"
# One rasteriser thread of the software renderer, as the other tests run it.
XDG_DATA_HOME=$data SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null LP_NUM_THREADS=${LP_NUM_THREADS:-1} "$exe" &
pid=$!
# Start-up may be slow on a loaded machine: wait for its end before counting frames.
for _ in $(seq 300); do
    grep -qF "Debug system started" "$data/Zornhold/User/log.txt" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 2
kill -0 "$pid" 2>/dev/null || { status=0; wait "$pid" || status=$?; fail "ended by itself with status $status"; }
kill -TERM "$pid"
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "still running 10 s after SIGTERM"
fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"

log=$data/Zornhold/User/log.txt
[ -f "$log" ] || fail "no log.txt"
for line in "Version $version" "Opened OpenAL Soft Device" "Using 256 sound sources" "Sound system initialized" \
    "File System Stats" "No files are open" "Overall Profiling Data"; do
    grep -qF "$line" "$log" || fail "log.txt lacks \"$line\""
done
for line in "GameSystem database entry not found!" "FactionSystem database entry not found!" \
    "LightingSystem database entry not found!" \
    "CombatSystem database entry no found!" "Couldn't load menu" "Unknown menu type" "Unknown menu parm" \
    "Unknown widget parm" "Couldn't find translation file" "Couldn't find " "Couldn't read "; do
    if grep -qF "$line" "$log"; then fail "log.txt has \"$line\""; fi
done
echo "smoke: started, ran frames and shut down cleanly on SIGTERM"
