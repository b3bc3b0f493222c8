#!/usr/bin/env bash
# Installs what is missing, builds, stages the sample content and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
source tools/build-env.sh
grimvale_install_packages
grimvale_ccache_env
grimvale_build build
# Mesa's software rasteriser: four threads unless the user chose a count (the default wakes one per core).
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
# The program finds its Assets and User folders from the working folder.
cd build/stage/Grimvale
exec ./grimvale "$@"
