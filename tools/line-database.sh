#!/usr/bin/env bash
# Sets up a line's results database on its PostgreSQL server, run by the server's
# administrator (root on the server, or any superuser through PGHOST/PGUSER):
#   tools/line-database.sh DATABASE < passwords
# makes three login roles and the database, or brings them to these grants again:
#   DATABASE_owner    owns the database and alone makes and upgrades its schema
#                     (kovit-production-test --store ... --upgrade-store)
#   DATABASE_station  reads every table; adds runs, steps, faults and refusals, and the jig's
#                     marks, warnings, holds, releases and suspect FAILs that stations forward,
#                     and adds and updates units; never updates or deletes any of them but a
#                     unit, and never writes the tables that say what the store is or its queue
#   DATABASE_reader   reads, for the reports
# The passwords come on standard input, a line each, in that order (owner, station, reader),
# never on a command line; an empty line keeps the role's password as it is. Tables a later
# upgrade adds are readable by the station and the reader, and the station may add rows to
# them; run this again after an upgrade to grant on tables it names (units) that came with it.
set -euo pipefail
if [ $# -ne 1 ] || ! [[ $1 =~ ^[a-z][a-z0-9_]{0,40}$ ]]; then
  echo "usage: $0 DATABASE < passwords   (DATABASE: lower-case letters, digits, _)" >&2
  exit 2
fi
database=$1
owner=${database}_owner
station=${database}_station
reader=${database}_reader
passwords=()
for _ in owner station reader; do
  IFS= read -r line || line=
  passwords+=("$line")
done

# As the server's superuser: postgres on this machine, or whoever PGHOST/PGUSER name.
admin_psql() {
  if [ "$(id -u)" -eq 0 ] && [ -z "${PGHOST:-}" ]; then
    runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 "$@"
  else
    psql -X -q -v ON_ERROR_STOP=1 "$@"
  fi
}

# A password as a SQL literal: its quotes doubled.
literal() {
  printf "'%s'" "${1//\'/\'\'}"
}

{
  for role in "$owner" "$station" "$reader"; do
    echo "SELECT 'CREATE ROLE $role LOGIN' WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '$role') \\gexec"
  done
  for i in 0 1 2; do
    role=("$owner" "$station" "$reader")
    if [ -n "${passwords[$i]}" ]; then
      echo "ALTER ROLE ${role[$i]} PASSWORD $(literal "${passwords[$i]}");"
    fi
  done
  echo "SELECT 'CREATE DATABASE $database OWNER $owner' WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = '$database') \\gexec"
  echo "REVOKE ALL ON DATABASE $database FROM PUBLIC;"
  echo "GRANT CONNECT, TEMPORARY ON DATABASE $database TO $station, $reader;"
} | admin_psql -d postgres >/dev/null

# Inside the database: who may do what on the tables there are now, and on those the owner's
# upgrades add later.
admin_psql -d "$database" >/dev/null <<SQL
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT USAGE, CREATE ON SCHEMA public TO $owner;
GRANT USAGE ON SCHEMA public TO $station, $reader;
ALTER DEFAULT PRIVILEGES FOR ROLE $owner IN SCHEMA public GRANT SELECT ON TABLES TO $reader;
ALTER DEFAULT PRIVILEGES FOR ROLE $owner IN SCHEMA public GRANT SELECT, INSERT ON TABLES TO $station;
DO \$\$
DECLARE
  tables text[];
BEGIN
  -- Every table the schema has now: read by both; what the station adds to (its runs and
  -- what it forwards of its jigs), and the one it also updates.
  IF EXISTS (SELECT FROM pg_tables WHERE schemaname = 'public') THEN
    EXECUTE 'GRANT SELECT ON ALL TABLES IN SCHEMA public TO $reader, $station';
    EXECUTE 'REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON ALL TABLES IN SCHEMA public FROM $reader, $station';
  END IF;
  SELECT array_agg(tablename) INTO tables FROM pg_tables
    WHERE schemaname = 'public' AND tablename IN ('runs', 'steps', 'faults', 'refusals', 'units',
                                                   'channel_settles', 'jig_marks',
                                                   'jig_warnings', 'jig_holds', 'jig_releases',
                                                   'suspect_fails');
  IF tables IS NOT NULL THEN
    EXECUTE format('GRANT INSERT ON %s TO $station',
                   (SELECT string_agg(quote_ident(t), ', ') FROM unnest(tables) t));
  END IF;
  IF EXISTS (SELECT FROM pg_tables WHERE schemaname = 'public' AND tablename = 'units') THEN
    EXECUTE 'GRANT UPDATE ON units TO $station';
  END IF;
END
\$\$;
SQL
echo "database $database: owner $owner, station $station, reader $reader"
