#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: made by initdb in a temporary folder, listening
# only on a Unix socket in that folder, removed again by "stop".
#   eval "$(scripts/pg-cluster.sh start)"   prints the PG* variables that reach it
#   scripts/pg-cluster.sh stop FOLDER       stops it and removes the folder
# initdb and postgres refuse to run as root; as root they run as the "postgres" user the
# Debian package creates.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] || { echo "PostgreSQL server is not installed (scripts/install-deps.sh)" >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

case "${1:-}" in
start)
    folder=$(mktemp -d "${TMPDIR:-/tmp}/harvenlode-pg.XXXXXX")
    chmod 755 "$folder"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$folder"
    as_owner "$bin/initdb" -D "$folder/data" -U harvenlode_test --auth=trust -E UTF8 \
        --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 \
        || { cat "$folder/initdb.log" >&2; exit 1; }
    # A test cluster: durability is not needed, speed is.
    as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -s \
        -o "-c listen_addresses='' -c unix_socket_directories='$folder' -c fsync=off \
            -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" start \
        || { cat "$folder/server.log" >&2; exit 1; }
    echo "export PGHOST='$folder' PGPORT=5432 PGUSER=harvenlode_test HARVENLODE_PG_CLUSTER='$folder'"
    ;;
stop)
    folder=${2:?folder}
    as_owner "$bin/pg_ctl" -D "$folder/data" -m immediate -w -s stop || true
    rm -rf "$folder"
    ;;
*)
    echo "usage: $0 start | stop FOLDER" >&2
    exit 2
    ;;
esac
