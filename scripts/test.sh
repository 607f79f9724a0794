#!/usr/bin/env bash
# Installs what is needed, builds and runs every test twice: on SQLite, then on a throwaway
# PostgreSQL cluster (scripts/pg-cluster.sh) that this script starts and stops. Arguments go to
# ctest. JOBS caps the parallel build and test jobs (default: all cores). TEST_ENGINES="SQLite" (or "PostgreSQL") runs one engine only; SERVER_TESTS (a ctest -R
# pattern) picks the programs of the PostgreSQL run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
scripts/build.sh
cd build
export QT_QPA_PLATFORM=offscreen
engines=${TEST_ENGINES:-SQLite PostgreSQL}
# Every test program runs on both engines, except the few named here with the reason (a
# program listed here runs on SQLite only). A test case that is about SQLite files alone says so
# itself with SKIP_ON_SERVER.
declare -A sqlite_only=(
    [tst_datasafety]="crashes and locks around the SQLite files and the processes that hold them"
)
sqlite_only_pattern="^($(IFS='|'; echo "${!sqlite_only[*]}"))$"
failed=0
for engine in $engines; do
    echo "=== Tests on $engine"
    if [ "$engine" = PostgreSQL ]; then
        eval "$(../scripts/pg-cluster.sh start)"
        trap '../scripts/pg-cluster.sh stop "$HARVENLODE_PG_CLUSTER"' EXIT
        for program in "${!sqlite_only[@]}"; do
            echo "    $program runs on SQLite only: ${sqlite_only[$program]}"
        done
        if [ -n "${SERVER_TESTS:-}" ]; then
            set -- -R "$SERVER_TESTS" "$@"
        elif [ ${#sqlite_only[@]} -gt 0 ]; then
            set -- -E "$sqlite_only_pattern" "$@"
        fi
    fi
    HARVENLODE_TEST_ENGINE=$engine ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" "$@" || failed=1
done
exit $failed
