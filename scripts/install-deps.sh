#!/usr/bin/env bash
# Installs what building, running and testing Harvenlode needs, from Debian's packages.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins libgl-dev
    libsqlite3-dev sqlite3
    libqt6sql6-psql libpq-dev postgresql-15 openssl
    libgtest-dev libgmock-dev libbenchmark-dev
    libcurl4-openssl-dev libsodium-dev
    python3 python3-aiosmtpd
    poppler-utils fonts-dejavu-core
    clang-format
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${missing[@]}"
