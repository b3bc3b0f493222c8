# Shared by play.sh and test.sh: packages, ccache and the configure/build steps.
# shellcheck shell=bash

GRIMVALE_PACKAGES=(build-essential cmake ninja-build pkg-config ccache clang clang-format libgtest-dev libgmock-dev
  libbenchmark-dev zlib1g-dev libminizip-dev libpng-dev libjpeg-dev libcrypto++-dev libogg-dev libvorbis-dev
  libopenal-dev libsdl2-dev libgl-dev libegl-dev libx11-dev libgl1-mesa-dri xvfb xauth xdotool netbase zip)

grimvale_install_packages() {
  local missing=()
  local p
  for p in "${GRIMVALE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# ccache shares its cache between work trees in different folders.
grimvale_ccache_env() {
  # Paths below the folder that holds this tree are hashed relative, so clones elsewhere hit the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
  export CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
}

# grimvale_build DIR [cmake options...]
grimvale_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "${GRIMVALE_JOBS:-$(nproc)}"
}
