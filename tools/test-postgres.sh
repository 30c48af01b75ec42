#!/usr/bin/env bash
# A PostgreSQL server on this machine for the store's tests, as the line's central store
# would be: a role with a password that stands in the password file (~/.pgpass), never on a
# command line.
#   eval "$(tools/test-postgres.sh start)"   starts it; prints KOVIT_TEST_POSTGRES=...
#   tools/test-postgres.sh stop               stops it again
# Needs Debian's postgresql package (tools/install-deps.sh installs it) and root.
set -euo pipefail
version=$(ls /usr/lib/postgresql | sort -n | tail -n 1)
cluster=main
port=5432
case "${1:-}" in
  start)
    if ! pg_lsclusters -h | grep -q "^$version $cluster "; then
      pg_createcluster "$version" "$cluster" >/dev/null
    fi
    pg_ctlcluster "$version" "$cluster" start >/dev/null 2>&1 || true
    for _ in $(seq 100); do
      pg_isready -q -h localhost -p "$port" && break
      sleep 0.1
    done
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    # The password goes in on standard input, not as an argument anyone could list.
    runuser -u postgres -- psql -q -v ON_ERROR_STOP=1 >/dev/null <<SQL
SELECT 'CREATE ROLE kovit_test LOGIN'
  WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kovit_test') \\gexec
ALTER ROLE kovit_test PASSWORD '$password';
DROP DATABASE IF EXISTS kovit_test;
CREATE DATABASE kovit_test OWNER kovit_test;
SQL
    home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
    pgpass="${PGPASSFILE:-$home/.pgpass}"
    touch "$pgpass"
    chmod 600 "$pgpass"
    grep -v "^localhost:$port:kovit_test:kovit_test:" "$pgpass" >"$pgpass.new" || true
    echo "localhost:$port:kovit_test:kovit_test:$password" >>"$pgpass.new"
    mv "$pgpass.new" "$pgpass"
    chmod 600 "$pgpass"
    echo "export PGPASSFILE=$pgpass"
    echo "export KOVIT_TEST_POSTGRES=postgresql://kovit_test@localhost:$port/kovit_test"
    ;;
  stop)
    pg_ctlcluster "$version" "$cluster" stop >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
