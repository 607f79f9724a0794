#!/usr/bin/env bash
# Configures (once) and builds Harvenlode into ./build: the targets named as arguments, else all
# of them (the program, its set-up, the tests and the benchmarks). CI builds without debug
# information, which nobody reads there and which doubles the time the test programs take to link.
# SANITIZE=1 builds into ./build-asan (or BUILD_DIR) with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (any finding stops the program), line tables for their reports and
# a longer time per test program; scripts/test.sh runs the tests of such a build the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ -n "${SANITIZE:-}" ]; then
    BUILD_DIR=${BUILD_DIR:-build-asan}
    sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
    options+=("-DCMAKE_CXX_FLAGS=$sanitizers -fno-omit-frame-pointer"
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
        "-DCMAKE_EXE_LINKER_FLAGS=$sanitizers" "-DCMAKE_SHARED_LINKER_FLAGS=$sanitizers"
        -DHARVENLODE_TEST_TIMEOUT=1800)
elif [ -n "${CI:-}" ]; then
    options+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
fi
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja "${options[@]}"
fi
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" "${targets[@]}"
