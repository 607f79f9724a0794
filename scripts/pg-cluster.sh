#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: made by initdb in a temporary folder, listening
# on a Unix socket in that folder and, with TLS (a certificate made for it), on the loopback
# address at a free port; removed again by "stop".
#   eval "$(scripts/pg-cluster.sh start)"   prints the PG* variables that reach it through the
#                                           socket, and HARVENLODE_PG_TLS_HOST for TLS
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
    # The server's certificate for the tests that connect through TLS (initdb's pg_hba.conf
    # trusts the loopback address).
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
        -keyout "$folder/data/server.key" -out "$folder/data/server.crt" 2>"$folder/openssl.log" \
        || { cat "$folder/openssl.log" >&2; exit 1; }
    chmod 600 "$folder/data/server.key"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$folder/data/server.key" "$folder/data/server.crt"
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    # A test cluster: durability is not needed, speed is.
    as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -s \
        -o "-c listen_addresses='127.0.0.1' -c port=$port -c ssl=on \
            -c unix_socket_directories='$folder' -c fsync=off \
            -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" start \
        || { cat "$folder/server.log" >&2; exit 1; }
    echo "export PGHOST='$folder' PGPORT=$port PGUSER=harvenlode_test HARVENLODE_PG_CLUSTER='$folder' HARVENLODE_PG_TLS_HOST=127.0.0.1"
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
