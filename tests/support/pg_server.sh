#!/bin/sh
# A throwaway PostgreSQL server for the tests: a cluster made with initdb, listening only
# on a Unix socket, trusting its local users (but members of signs_with_password, who give
# one). DIR becomes a link to the cluster's folder under /tmp, where the server's own user
# can reach it whatever the folders above DIR allow; the socket is DIR/.s.PGSQL.5432.
# As root the server runs as the postgres user (it refuses to run as root).
#   pg_server.sh start DIR    pg_server.sh stop DIR
set -e
cmd=$1
dir=$2
[ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL server not installed (initdb not found)" >&2; exit 1; }
as() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

stop() {
    real=$(readlink "$dir" 2>/dev/null || true)
    [ -n "$real" ] || real=$dir
    if [ -f "$real/data/postmaster.pid" ]; then as "$bin/pg_ctl" -D "$real/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
    rm -rf "$real"
    rm -rf "$dir"
}

case $cmd in
start)
    stop
    real=$(mktemp -d /tmp/trapezar-pg-XXXXXX)
    chmod 755 "$real"
    [ "$(id -u)" = 0 ] && chown postgres "$real"
    mkdir -p "$(dirname "$dir")"
    ln -s "$real" "$dir"
    as "$bin/initdb" --no-sync -D "$real/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$real/initdb.log" 2>&1 ||
        { cat "$real/initdb.log" >&2; exit 1; }
    printf 'local all +signs_with_password scram-sha-256\nlocal all all trust\n' >"$real/data/pg_hba.conf"
    as "$bin/pg_ctl" -D "$real/data" -l "$real/server.log" -w -t 60 \
        -o "-k $real -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
        start >/dev/null || { cat "$real/server.log" >&2; exit 1; }
    "$bin/psql" -h "$real" -U postgres -d postgres -qAtc "CREATE ROLE signs_with_password NOLOGIN" >/dev/null
    echo "server on $dir"
    ;;
stop) stop ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
