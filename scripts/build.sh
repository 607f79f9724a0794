#!/usr/bin/env bash
# Configures (once) and builds Harvenlode into ./build: the targets named as arguments, else all
# of them (the program, its set-up, the tests and the benchmarks). CI builds without debug
# information, which nobody reads there and which doubles the time the test programs take to link.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ -n "${CI:-}" ] && options+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja "${options[@]}"
fi
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" "${targets[@]}"
