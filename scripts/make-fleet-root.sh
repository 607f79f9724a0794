#!/usr/bin/env bash
# Makes a data root holding the benchmark fleet (docs/benchmarks.md), to try the program at scale:
#
#   scripts/make-fleet-root.sh FOLDER
#   HARVENLODE_HOME=FOLDER build/src/app/harvenlode
#
# Builds the fleet generator, set-up and the program when needed, writes the fleet into FOLDER
# (new, empty, or a fleet this script made before; HARVENLODE_FLEET_SCALE=0.01 makes a 1% fleet)
# and runs set-up on it, as for any data root. A fleet of the same size already there is kept
# with what was done on it; one of another size is written anew.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
root=$(realpath -m "$1")
cd "$(dirname "$0")/.."
scripts/build.sh make_fleet harvenlode-setup harvenlode
build/bench/make_fleet "$root"
HARVENLODE_HOME="$root" build/src/app/harvenlode-setup
echo "Start Harvenlode on it: HARVENLODE_HOME=$root $(pwd)/build/src/app/harvenlode"
