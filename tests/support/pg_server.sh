#!/bin/sh
# A throwaway PostgreSQL server for the tests: a cluster made with initdb, listening on a Unix
# socket (for the tests' own administration) and on 127.0.0.1 over TLS only, with a
# certificate made at its start (the workstations' way in, as a kitchen's server is reached).
# Its local users are trusted but members of signs_with_password, who give one. DIR becomes a
# link to the cluster's folder under /tmp, where the server's own user can reach it whatever
# the folders above DIR allow; DIR/port holds the port (a free one, chosen at start), the
# socket is DIR/.s.PGSQL.<port>, DIR/server.crt the certificate.
# It counts the statements of each database (pg_stat_statements), for the benchmarks' round trips.
# Commits reach the operating system before they return (no fsync: nothing here survives a
# power cut, but an immediate stop loses nothing said stored).
# As root the server runs as the postgres user (it refuses to run as root).
#   pg_server.sh start DIR    pg_server.sh restart DIR (an immediate stop, as a crash)
#   pg_server.sh stop DIR
set -e
cmd=$1
dir=$2
[ -n "$dir" ] || { echo "usage: $0 start|restart|stop DIR" >&2; exit 2; }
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

run() {
    port=$(cat "$real/port")
    as "$bin/pg_ctl" -D "$real/data" -l "$real/server.log" -w -t 60 \
        -o "-k $real -p $port -c listen_addresses=127.0.0.1 -c ssl=on -c fsync=off -c full_page_writes=off -c max_connections=600 -c shared_preload_libraries=pg_stat_statements" \
        start >/dev/null || { cat "$real/server.log" >&2; exit 1; }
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
    # Over TCP only TLS is let in: a workstation that would talk in the clear is refused.
    printf '%s\n' 'local all +signs_with_password scram-sha-256' 'local all all trust' \
        'hostssl all +signs_with_password 127.0.0.1/32 scram-sha-256' 'hostssl all all 127.0.0.1/32 trust' \
        'hostnossl all all 0.0.0.0/0 reject' >"$real/data/pg_hba.conf"
    openssl req -x509 -newkey rsa:2048 -nodes -days 3 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
        -keyout "$real/data/server.key" -out "$real/data/server.crt" >/dev/null 2>&1 ||
        { echo "openssl could not make the server's certificate" >&2; exit 1; }
    chmod 600 "$real/data/server.key"
    [ "$(id -u)" = 0 ] && chown postgres "$real/data/server.key" "$real/data/server.crt"
    cp "$real/data/server.crt" "$real/server.crt"
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' >"$real/port"
    run
    "$bin/psql" -h "$real" -p "$(cat "$real/port")" -U postgres -d postgres -qAt \
        -c "CREATE ROLE signs_with_password NOLOGIN" -c "CREATE EXTENSION pg_stat_statements" >/dev/null
    echo "server on $dir, port $(cat "$real/port")"
    ;;
restart)
    real=$(readlink "$dir")
    as "$bin/pg_ctl" -D "$real/data" -m immediate -w stop >/dev/null
    run
    ;;
stop) stop ;;
*) echo "usage: $0 start|restart|stop DIR" >&2; exit 2 ;;
esac
