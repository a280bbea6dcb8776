#!/usr/bin/env bash
# Error-log and numbering figures on SQLite and on a throwaway PostgreSQL cluster.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QUORVAT_BENCH_BIN:-$top/build-bench/stage/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/library_bitacora" SQLite "$top/db/sqlite/schema.sql" "$work"
if [ -z "${QUORVAT_TEST_PG:-}" ]; then
  # shellcheck source=scripts/pg-cluster
  source "$top/scripts/pg-cluster"
  pg_cluster_start
  trap 'pg_cluster_stop; rm -rf "$work"' EXIT
fi
"$bin/library_bitacora" PG "$top/db/postgresql/schema.sql" "$work"
