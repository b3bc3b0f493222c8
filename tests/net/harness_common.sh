# Shared by the network's scenario scripts: the processes they start are
# killed at the end, and the ports the roles print are read from their output.
# shellcheck shell=bash
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# fail TEXT: says what failed with every role's output, and ends the run.
fail() {
  echo "FAILED: $*"
  for f in "$work"/*.out; do
    echo "---- $(basename "$f")"
    cat "$f"
  done
  exit 1
}

# wait_for FILE PATTERN SECONDS: a line of the file matches the pattern in time.
wait_for() {
  local tries=$(($3 * 20))
  for _ in $(seq 1 "$tries"); do
    grep -qE "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# port_of FILE [ROLE]: the port the role prints on its first line, once it is bound.
port_of() {
  local role=${2:-}
  if [ -n "$role" ]; then
    wait_for "$1" "^$role [0-9]+" 10 || { echo "no port in $1" >&2; return 1; }
    awk -v role="$role" '$1 == role { print $2; exit }' "$1"
    return 0
  fi
  wait_for "$1" "^[a-z]+ [0-9]+" 10 || { echo "no port in $1" >&2; return 1; }
  awk 'NR == 1 { print $2 }' "$1"
}
