#!/usr/bin/env bash
# Installs what is needed, builds, sets up the data root (a new database when none exists)
# and starts Harvenlode. The data root is $HARVENLODE_HOME, else ~/.local/share/Harvenlode.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh harvenlode harvenlode-setup
build/src/app/harvenlode-setup
exec build/src/app/harvenlode
