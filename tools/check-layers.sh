#!/usr/bin/env bash
# The layer check: every #include "..." of a library's files must name a header
# of that library or of one it depends on, directly or through its dependencies.
#   tools/check-layers.sh LAYERS ROOT
# LAYERS is the table the build writes (build/layers.txt: name, folders,
# excluded-file patterns, dependencies); ROOT is the source tree. A failure
# names file and line. Tests, benchmarks, fuzz targets and tools belong to no
# library and are not checked.
set -euo pipefail
layers=$1
root=$2

declare -A deps owner
names=()
declare -A files_of
while IFS='|' read -r name dirs exclude depends; do
  [ -n "$name" ] || continue
  names+=("$name")
  deps[$name]=${depends//;/ }
  list=()
  IFS=';' read -r -a folders <<<"$dirs"
  IFS=';' read -r -a patterns <<<"$exclude"
  for dir in "${folders[@]}"; do
    [ -d "$root/$dir" ] || continue
    while IFS= read -r f; do
      skip=0
      for p in "${patterns[@]}"; do
        [ -n "$p" ] && [[ "/$f" =~ $p ]] && skip=1
      done
      [ $skip -eq 1 ] && continue
      list+=("$f")
      owner[$f]=$name
    done < <(cd "$root" && find "$dir" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)
  done
  files_of[$name]="${list[*]:-}"
done <"$layers"

# Each library with everything below it.
declare -A below
closure() {
  local todo=("$1") seen=" $1 " lib dep
  while [ ${#todo[@]} -gt 0 ]; do
    lib=${todo[0]}
    todo=("${todo[@]:1}")
    for dep in ${deps[$lib]:-}; do
      case "$seen" in *" $dep "*) ;; *) seen+="$dep "; todo+=("$dep") ;; esac
    done
  done
  below[$1]=$seen
}
for name in "${names[@]}"; do closure "$name"; done

failures=0
for name in "${names[@]}"; do
  for f in ${files_of[$name]}; do
    while IFS=: read -r line text; do
      header=${text#*\"}
      header=${header%%\"*}
      # Written from the tree root, or beside the including file.
      if [ -f "$root/$header" ]; then
        path=$header
      elif [ -f "$root/$(dirname "$f")/$header" ]; then
        path=$(dirname "$f")/$header
      else
        echo "$f:$line: includes \"$header\", which is no file of the tree" >&2
        failures=$((failures + 1))
        continue
      fi
      target=${owner[$path]:-}
      if [ -z "$target" ]; then
        echo "$f:$line: $name includes \"$header\", which belongs to no library" >&2
        failures=$((failures + 1))
      elif [[ "${below[$name]}" != *" $target "* ]]; then
        echo "$f:$line: $name includes \"$header\" of $target, which $name does not depend on" >&2
        failures=$((failures + 1))
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$f" || true)
  done
done
if [ $failures -ne 0 ]; then
  echo "$failures include(s) against the layers (the dependencies are the DEPS of each library's CMakeLists.txt)" >&2
  exit 1
fi
echo "Layers hold: ${#names[@]} libraries, ${#owner[@]} files"
