#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: initdb into a temporary folder, listening on 127.0.0.1 only,
# its socket in that folder, trust authentication (nobody else can reach it), no fsync (the data are thrown
# away). Run as root it runs the server as the unprivileged user postgres, since the server refuses root.
#   pg-cluster.sh start DIR [PORT]  prints the connection text (host=...;port=...;dbname=...;user=...)
#   pg-cluster.sh restart DIR       restarts the server with the same settings (every session is ended)
#   pg-cluster.sh stop DIR          stops the server and removes DIR
set -euo pipefail
cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR [PORT]" >&2; exit 2; }

bindir=""
for d in /usr/lib/postgresql/*/bin; do [ -x "$d/initdb" ] && bindir="$d"; done
if [ -z "$bindir" ] && command -v initdb >/dev/null; then bindir="$(dirname "$(command -v initdb)")"; fi
[ -n "$bindir" ] || { echo "PostgreSQL server binaries not found" >&2; exit 3; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  port="${3:-}"
  if [ -z "$port" ]; then
    # A free port: the first of a random run that nothing listens on.
    for try in $(seq 1 50); do
      port=$(( 20000 + RANDOM % 20000 ))
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
    done
  fi
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || useradd --system --no-create-home postgres
    chown postgres "$dir"
  fi
  as_owner "$bindir/initdb" -D "$dir/data" -A trust -U tavrin -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  # Two roles must give their passwords even here, as on a real server: the tests see a wrong password
  # refused and the program ask for one.
  as_owner sed -i '1i host all tavrin_password 127.0.0.1/32 scram-sha-256' "$dir/data/pg_hba.conf"
  as_owner sed -i '1i host all tavrin_pw 127.0.0.1/32 scram-sha-256' "$dir/data/pg_hba.conf"
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -c listen_addresses=127.0.0.1 -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  echo "host=127.0.0.1;port=$port;dbname=postgres;user=tavrin"
  ;;
restart)
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null
  ;;
stop)
  if [ -d "$dir/data" ]; then as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|restart|stop DIR [PORT]" >&2; exit 2
  ;;
esac
