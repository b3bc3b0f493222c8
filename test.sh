#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh             the house style (tools/format.sh --check), then the normal build (build/):
#                         unit, gl, sound, net, smoke tests and brief benchmarks
#   ./test.sh --sanitize  the tests again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   ./test.sh --fuzz      each fuzz target for a few seconds with libFuzzer (build-fuzz/, clang)
#   ./test.sh --tsan      the tests of the two threads (resource loader, memory accounting) under ThreadSanitizer (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")"
source tools/build-env.sh

mode=${1:-}
grimvale_install_packages
grimvale_ccache_env

export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
# One rasteriser thread: the software renderer wakes all of them for every clear and swap.
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
jobs=${GRIMVALE_JOBS:-$(nproc)}

# Tests make their scratch folders under the build's own tmp/, emptied before each run: a death
# test's child exits without its destructors and would leave them in /tmp for good.
test_tmp() {
  rm -rf "$1/tmp"
  mkdir -p "$1/tmp"
  export TMPDIR="$PWD/$1/tmp"
}

case "$mode" in
  "")
    tools/format.sh --check
    grimvale_build build
    test_tmp build
    ctest --test-dir build --output-on-failure -j "$jobs" -LE soak
    ;;
  --sanitize)
    # Line tables only: enough for the sanitizers' stack traces, a third of the disk of full debug info.
    grimvale_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DGRIMVALE_SANITIZE=ON
    test_tmp build-asan
    # No __tls_get_addr interception: for a dynamic TLS block that glibc takes from malloc, the
    # runtime guesses an older glibc's block header whenever the block's address lies 16 bytes
    # into a page, records a range from whatever lies before it, and the leak check's scan of
    # that range crashes its tracer ("Tracer caught signal 11") now and then at a program's
    # exit. Such blocks are heap blocks the leak check reaches through the thread's TLS anyway.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'bench|soak'
    ;;
  --fuzz)
    CC=clang CXX=clang++ grimvale_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DGRIMVALE_FUZZ=ON
    test_tmp build-fuzz
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
    ctest --test-dir build-fuzz --output-on-failure -j "$(( (jobs + 1) / 2 ))" -L fuzz
    ;;
  --tsan)
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DGRIMVALE_TSAN=ON
    cmake --build build-tsan -j "$jobs" --target engine_tests
    test_tmp build-tsan
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R '^(Resource|MemorySystem)'
    ;;
  *)
    echo "usage: $0 [--sanitize|--fuzz|--tsan]" >&2
    exit 2
    ;;
esac
