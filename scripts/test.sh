#!/usr/bin/env bash
# Installs what is needed, builds and runs every test twice: on SQLite, then on a throwaway
# PostgreSQL cluster (scripts/pg-cluster.sh) that this script starts and stops. Arguments go to
# ctest. TEST_ENGINES="SQLite" (or "PostgreSQL") runs one engine only. On PostgreSQL only the
# programs in server_programs run for now (SERVER_TESTS, a ctest -R pattern, overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
export QT_QPA_PLATFORM=offscreen
engines=${TEST_ENGINES:-SQLite PostgreSQL}
# The test programs that pass on PostgreSQL so far; the rest of the suite still has failures
# there (start-up copy, compaction, backup and restore are not built for the server yet).
server_programs=(
    kalendo1_test
    tst_admin_loginscreens
    tst_admin_updatecheck
    tst_admin_userroles
    tst_admin_userscreens
    tst_core_keyfilter
    tst_core_options
    tst_core_registry
    tst_core_serverdatabase
    tst_core_tableaccess
    tst_errorreport
    tst_errorreport_smtpmailer
    tst_errorreport_windows
    tst_finders_screens
    tst_kit_datagrid
    tst_kit_linktree
    tst_kit_screens
    tst_masterdata_costcenter
    tst_masterdata_employee
    tst_masterdata_machine
    tst_masterdata_recordscreen
    tst_records_employee
    tst_records_equipment
    tst_records_indicator
    tst_records_managersupport
    tst_records_masterdata
    tst_records_part
    tst_records_services
    tst_records_supplier
    tst_records_user
    tst_schedulenextdate
    tst_schedulerule
    tst_servicehelpers
    tst_shell_about
    tst_startup
)
server_tests=${SERVER_TESTS:-^($(IFS='|'; echo "${server_programs[*]}"))$}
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
