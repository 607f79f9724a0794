#!/usr/bin/env bash
# Installs what is needed, builds and runs every test twice: on SQLite, then on a throwaway
# PostgreSQL cluster (scripts/pg-cluster.sh) that this script starts and stops. Arguments go to
# ctest. JOBS caps the parallel build and test jobs (default: all cores). TEST_ENGINES="SQLite" (or "PostgreSQL") runs one engine only; SERVER_TESTS (a ctest -R
# pattern) picks the programs of the PostgreSQL run. SANITIZE=1 builds and runs them with the
# sanitizers (scripts/build.sh) in build-asan: any finding, a leak of the program's own memory
# included, fails its test program (docs/architecture.md, "Sanitizers").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
scripts/build.sh
if [ -n "${SANITIZE:-}" ]; then
    BUILD_DIR=${BUILD_DIR:-build-asan}
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
fi
cd "${BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
engines=${TEST_ENGINES:-SQLite PostgreSQL}
# Every test program runs on both engines, except the few named here with the reason (a
# program listed here runs on SQLite only, and so do the parts it is split into,
# harvenlode_split_test). A test case that is about SQLite files alone says so itself with
# SKIP_ON_SERVER.
declare -A sqlite_only=(
    [tst_datasafety]="crashes and locks around the SQLite files and the processes that hold them"
)
sqlite_only_pattern="^($(IFS='|'; echo "${!sqlite_only[*]}"))(_.+)?$"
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
