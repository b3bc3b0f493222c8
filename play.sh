#!/usr/bin/env bash
# Installs what is missing, builds, stages the sample content and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
source tools/build-env.sh
grimvale_install_packages
grimvale_ccache_env
grimvale_build build
# The program finds its Assets and User folders from the working folder.
cd build/stage/Grimvale
exec ./grimvale "$@"
