#!/usr/bin/env bash
# The layer check.
#   tools/check-layers.sh LAYERS ROOT          the dependencies, then every include of the libraries' files
#   tools/check-layers.sh --deps LAYERS ROOT   the dependencies alone (the configure runs this)
# LAYERS is the table the build writes (build/layers.txt), ROOT the source tree.
#
# Dependencies: a library's DEPS name only libraries of a lower rank (the order of
# the README's table), break none of its rules (cmake/Layers.cmake: "never", not
# these, directly or through others; "only", nothing of the tree but these) and
# agree with its row of the README's table. A failure names the CMakeLists.txt
# and the rule.
#
# Includes: every #include "..." and every #include <...> of a header of the tree
# ("../" resolved) names a header of the including library or of one it depends on
# through DEPS that run down the order, so an upward DEPS entry makes no include
# legal, and of none its "never-includes" rule names. A failure names file and
# line. Tests, benchmarks, fuzz targets and tools belong to no library and are
# not checked.
set -euo pipefail
deps_only=0
if [ "${1:-}" = "--deps" ]; then
  deps_only=1
  shift
fi
layers=$1
root=$2

declare -A rank listfile deps readme never only never_includes owner files_of
names=()
while IFS='|' read -r kind name a b c d e f; do
  case "$kind" in
    library)
      names+=("$name")
      rank[$name]=$a
      listfile[$name]=$b
      # c: folders, d: excluded-file patterns, e: DEPS, f: the README's dependencies
      files_of[$name]="$c|$d"
      deps[$name]=${e//;/ }
      readme[$name]=${f//;/ }
      ;;
    never) never[$name]=${a//;/ } ;;
    only) only[$name]=${a//;/ } ;;
    never-includes) never_includes[$name]=${a//;/ } ;;
  esac
done <"$layers"

failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}

sorted() { tr ' ' '\n' <<<"$*" | sed '/^$/d' | sort | tr '\n' ' '; }

# Everything a library reaches through DEPS, each with the library it was reached
# from (for the path in a message); only downward entries when $2 is "down".
declare -A reached from
closure() {
  local lib=$1 mode=$2 todo=("$1") cur dep
  reached=()
  from=()
  while [ ${#todo[@]} -gt 0 ]; do
    cur=${todo[0]}
    todo=("${todo[@]:1}")
    for dep in ${deps[$cur]:-}; do
      [ -n "${rank[$dep]:-}" ] || continue
      if [ "$mode" = down ] && { [ -z "${rank[$cur]:-}" ] || [ "${rank[$dep]}" -ge "${rank[$cur]}" ]; }; then
        continue
      fi
      [ "$dep" = "$lib" ] && continue
      [ -n "${reached[$dep]:-}" ] && continue
      reached[$dep]=1
      from[$dep]=$cur
      todo+=("$dep")
    done
  done
}
path_to() {
  local lib=$1 dep=$2 path=$2
  while [ "${from[$dep]}" != "$lib" ]; do
    dep=${from[$dep]}
    path="$dep -> $path"
  done
  echo "$lib -> $path"
}

# ---------------------------------------------------------------- dependencies
for name in "${names[@]}"; do
  where=${listfile[$name]}
  if [ -z "${rank[$name]}" ]; then
    fail "$where: $name has no row in the README's table of libraries, so it has no place in the order"
    continue
  fi
  for dep in ${deps[$name]}; do
    [ -n "${rank[$dep]:-}" ] || continue
    if [ "${rank[$dep]}" -ge "${rank[$name]}" ]; then
      fail "$where: $name depends on $dep, which stands above it in the library order (the README's table)"
    fi
  done
  if [ "$(sorted "${deps[$name]}")" != "$(sorted "${readme[$name]}")" ]; then
    fail "$where: the DEPS of $name ($(sorted "${deps[$name]}" | sed 's/ $//')) are not its row's of the README's table ($(sorted "${readme[$name]}" | sed 's/ $//'))"
  fi
  closure "$name" all
  for bad in ${never[$name]:-}; do
    if [ -n "${reached[$bad]:-}" ]; then
      fail "$where: $name depends on $bad ($(path_to "$name" "$bad")), which $name never depends on"
    fi
  done
  if [ -n "${only[$name]+set}" ]; then
    for dep in $(printf '%s\n' "${!reached[@]}" | sort); do
      case " ${only[$name]} " in
        *" $dep "*) ;;
        *) fail "$where: $name depends on $dep ($(path_to "$name" "$dep")), but $name depends only on ${only[$name]}" ;;
      esac
    done
  fi
done

if [ $deps_only -eq 1 ]; then
  if [ $failures -ne 0 ]; then
    echo "$failures dependency fault(s) against the layers" >&2
    exit 1
  fi
  exit 0
fi

# ---------------------------------------------------------------- includes
# A path with "." and ".." taken out, into $normal; empty when it leaves the tree.
normalize() {
  normal=""
  local IFS=/ part out=()
  set -f
  for part in $1; do
    case "$part" in
      "" | .) ;;
      ..)
        if [ ${#out[@]} -eq 0 ]; then
          set +f
          return
        fi
        unset 'out[${#out[@]}-1]'
        ;;
      *) out+=("$part") ;;
    esac
  done
  set +f
  normal="${out[*]}"
}

declare -A below
for name in "${names[@]}"; do
  IFS='|' read -r dirs exclude <<<"${files_of[$name]}"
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
  closure "$name" down
  below[$name]=" $name ${!reached[*]} "
done

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]*)[">]'
for name in "${names[@]}"; do
  for f in ${files_of[$name]}; do
    while IFS=: read -r line text; do
      [[ "$text" =~ $include_re ]] || continue
      quote=${BASH_REMATCH[1]}
      header=${BASH_REMATCH[2]}
      path=""
      if [ "$quote" = '"' ]; then
        # Beside the including file first, as the compiler looks, then from the tree root.
        for candidate in "${f%/*}/$header" "$header"; do
          normalize "$candidate"
          if [ -n "$normal" ] && [ -f "$root/$normal" ]; then
            path=$normal
            break
          fi
        done
        shown="\"$header\""
        if [ -z "$path" ]; then
          fail "$f:$line: includes $shown, which is no file of the tree"
          continue
        fi
      else
        # A header the tree does not hold is the system's.
        normalize "$header"
        [ -n "$normal" ] && [ -f "$root/$normal" ] || continue
        path=$normal
        shown="<$header>"
      fi
      [ "$path" = "$header" ] || shown="$shown ($path)"
      target=${owner[$path]:-}
      if [ -z "$target" ]; then
        fail "$f:$line: $name includes $shown, which belongs to no library"
      elif [[ "${below[$name]}" != *" $target "* ]]; then
        fail "$f:$line: $name includes $shown of $target, which $name does not depend on"
      elif [[ " ${never_includes[$name]:-} " == *" $target "* ]]; then
        fail "$f:$line: $name includes $shown of $target, which $name never includes"
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$root/$f" || true)
  done
done
if [ $failures -ne 0 ]; then
  echo "$failures fault(s) against the layers (the order is the README's table, the DEPS are each library's CMakeLists.txt, the rules cmake/Layers.cmake)" >&2
  exit 1
fi
echo "Layers hold: ${#names[@]} libraries, ${#owner[@]} files"
