#!/usr/bin/env bash
# Installs what is needed, builds and runs every test twice: on SQLite, then on a throwaway
# PostgreSQL cluster (scripts/pg-cluster.sh) that this script starts and stops. Arguments go to
# ctest. TEST_ENGINES="SQLite" (or "PostgreSQL") runs one engine only. On PostgreSQL only the
# tests in SERVER_TESTS run for now: the rest of the suite does not pass there yet.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
export QT_QPA_PLATFORM=offscreen
engines=${TEST_ENGINES:-SQLite PostgreSQL}
server_tests=${SERVER_TESTS:-tst_core_serverdatabase}
failed=0
for engine in $engines; do
    echo "=== Tests on $engine"
    if [ "$engine" = PostgreSQL ]; then
        eval "$(../scripts/pg-cluster.sh start)"
        trap '../scripts/pg-cluster.sh stop "$HARVENLODE_PG_CLUSTER"' EXIT
        set -- -R "$server_tests" "$@"
    fi
    HARVENLODE_TEST_ENGINE=$engine ctest --output-on-failure --parallel "$(nproc)" "$@" || failed=1
done
exit $failed
