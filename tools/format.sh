#!/usr/bin/env bash
# The C++ files in the house style (.clang-format at the root).
#   tools/format.sh             formats the files changed against main, and new ones
#   tools/format.sh FILE...     formats those of these files that are C++
#   tools/format.sh --check     changes nothing, names every file of the tree that is not in the style
set -euo pipefail
cd "$(dirname "$0")/.."

sources() {
  if git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c'
  else
    find . -path ./build -prune -o -path './build-*' -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print |
      sed 's#^\./##'
  fi
}

if [ "${1:-}" = "--check" ]; then
  bad=()
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done < <(sources)
  if [ ${#bad[@]} -ne 0 ]; then
    echo "Not in the house style (tools/format.sh FILE... formats them):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
  fi
  exit 0
fi

if [ $# -eq 0 ]; then
  base=$(git merge-base HEAD main)
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h' '*.c';
    git ls-files --others --exclude-standard -- '*.cpp' '*.h' '*.c'; } | sort -u)
else
  files=()
  for f in "$@"; do
    case "$f" in *.cpp | *.h | *.c) files+=("$f") ;; esac
  done
fi
[ ${#files[@]} -eq 0 ] || clang-format -i "${files[@]}"
