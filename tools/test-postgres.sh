#!/usr/bin/env bash
# A PostgreSQL server on this machine for the store's tests, as the line's central store
# would be: a role with a password that stands in the password file (~/.pgpass), never on a
# command line.
#   eval "$(tools/test-postgres.sh start)"   starts it; prints KOVIT_TEST_POSTGRES=... and
#                                             KOVIT_TEST_POSTGRES_CA, the certificate authority
#                                             its TLS certificate for localhost is signed by
#   eval "$(tools/test-postgres.sh tls)"     only turns TLS on in a running server, its
#                                             database left as it is
#   tools/test-postgres.sh stop               stops it again
# Needs Debian's postgresql package (tools/install-deps.sh installs it) and root.
set -euo pipefail
version=$(ls /usr/lib/postgresql | sort -n | tail -n 1)
cluster=main
port=5432
tls=/var/lib/postgresql/kovit-tls

# A certificate authority and the server's certificate for localhost, made once beside the
# cluster; the server takes them on a reload, its connections kept.
enable_tls() {
  if [ ! -f "$tls/server.crt" ]; then
    mkdir -p "$tls"
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=kovit test CA" \
      -keyout "$tls/ca.key" -out "$tls/ca.crt" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
      -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$tls/server.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" \
      -CAcreateserial -days 3650 -extfile "$tls/server.ext" -out "$tls/server.crt" 2>/dev/null
    chown -R postgres:postgres "$tls"
    chmod 600 "$tls/server.key" "$tls/ca.key"
    chmod 644 "$tls/ca.crt" "$tls/server.crt"
  fi
  runuser -u postgres -- psql -q -v ON_ERROR_STOP=1 >/dev/null <<SQL
ALTER SYSTEM SET ssl_cert_file = '$tls/server.crt';
ALTER SYSTEM SET ssl_key_file = '$tls/server.key';
ALTER SYSTEM SET ssl = on;
SELECT pg_reload_conf();
SQL
  echo "export KOVIT_TEST_POSTGRES_CA=$tls/ca.crt"
}
case "${1:-}" in
  start)
    if ! pg_lsclusters -h | grep -q "^$version $cluster "; then
      pg_createcluster "$version" "$cluster" >/dev/null
    fi
    # Restarted when it runs already: a server started before its packages were upgraded
    # cannot load their new procedural languages.
    pg_ctlcluster "$version" "$cluster" restart >/dev/null 2>&1 ||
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
    enable_tls
    ;;
  tls)
    enable_tls
    ;;
  stop)
    pg_ctlcluster "$version" "$cluster" stop >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|tls|stop" >&2
    exit 2
    ;;
esac
