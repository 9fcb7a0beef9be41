#!/usr/bin/env bash
# Starts the local PostgreSQL cluster and makes sure the test role exists.
# The role's password comes from PGPASSWORD (default "tallywick"); it is never written to a file here.
set -euo pipefail
: "${PGPASSWORD:=tallywick}"
ver=$(ls /usr/lib/postgresql | sort -n | tail -1)
if ! pg_lsclusters -h 2>/dev/null | grep -q "^$ver *main"; then
  pg_createcluster "$ver" main >/dev/null
fi
pg_ctlcluster "$ver" main start 2>/dev/null || true
for _ in $(seq 1 30); do
  pg_isready -q -h localhost && break
  sleep 1
done
pg_isready -h localhost
runuser -u postgres -- psql -q -v ON_ERROR_STOP=1 -v pw="$PGPASSWORD" <<'SQL'
SELECT format('CREATE ROLE sa LOGIN SUPERUSER PASSWORD %L', :'pw')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'sa') \gexec
SELECT format('ALTER ROLE sa PASSWORD %L', :'pw') \gexec
SQL
