#!/usr/bin/env bash
# The movement query of one process date opened through the application server (provider
# DtsPNmDncmo, the interface's 30-field CdsNmDncmo) and walked field by field, beside the
# sqlite3 shell (and psql) running the same query to /dev/null; and the account lookup
# through DtsPNmNcmco. SQLite always; PostgreSQL in QUORVAT_TEST_PG, or in a throwaway
# cluster when the server binaries are installed.
# Usage: bench/data/run-data.sh [ROWS]   (default 1000000; targets: <= 2x the shell, < 1 GB,
# lookup < 5 us on SQLite)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QUORVAT_BENCH_BIN:-$top/build-bench/stage/bin}
rows=${1:-1000000}
tool=$bin/data_movements
[ -x "$tool" ] || { echo "run-data.sh: $tool not built" >&2; exit 1; }
work=$(mktemp -d /tmp/quorvat-data.XXXXXX)
started_pg=0 pg_db=""
cleanup() {
  if [ -n "$pg_db" ]; then
    psql -X -q -d "$QUORVAT_TEST_PG" -c "DROP DATABASE IF EXISTS $pg_db WITH (FORCE)" >/dev/null 2>&1 || true
  fi
  if [ "$started_pg" -eq 1 ]; then pg_cluster_stop; fi
  rm -rf "$work"
}
trap cleanup EXIT

query="SELECT D.COD_EMPR, D.COD_EMPL, D.NRO_CONT, B.COD_INTE, D.COD_CONT, D.CAM_RELA, D.COD_CONC, D.TIP_CONT,
 D.VAL_TRAN, D.NAT_TRAN, D.CUE_PART, D.COD_CUEN, D.CUE_CONT, D.OBS_ERVA, D.SUB_CUE1, D.SUB_CUE2, D.SUB_CUE3,
 D.SUB_CUE4, D.SUB_CUE5, D.SUB_CTR1, D.SUB_CTR2, D.SUB_CTR3, D.SUB_CTR4, D.SUB_CTR5, D.NRO_DOCU, D.FEC_DOCU,
 D.EST_MOVI, D.CCO_RELA, D.COD_TREL, D.ACT_USUA, D.ACT_ESTA, D.ACT_HORA
FROM NM_DNCMO D, BI_EMPLE B WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL
AND FEC_PROC = '2020-10-31 00:00:00'"

# Best wall time (s) and its peak memory (KB) of three runs of a command: "secs kb".
best_of_3() {
  local best="" line
  for _ in 1 2 3; do
    line=$( { /usr/bin/time -f "%e %M" "$@" >/dev/null; } 2>&1 | tail -n 1)
    if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  echo "$best"
}
ours_best() {   # best of three runs of the walk: its own figures line, then "secs kb"
  local best="" fig="" out line
  for _ in 1 2 3; do
    out=$( { /usr/bin/time -f "%e %M" "$tool" walk "$@"; } 2>&1 )
    line=$(tail -n 1 <<<"$out")
    if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      best=$line; fig=$(head -n 1 <<<"$out")
    fi
  done
  printf '%s\n%s\n' "$fig" "$best"
}
report() {   # driver, reference name, reference "secs kb", ours (two lines)
  local fig ours
  fig=$(head -n 1 <<<"$4"); ours=$(tail -n 1 <<<"$4")
  echo "$1: $fig"
  awk -v ref="$3" -v ours="$ours" -v name="$2" -v d="$1" 'BEGIN {
    split(ref, r, " "); split(ours, o, " ");
    printf "%s: %s %.2f s (%.0f MB); application server process %.2f s (peak %.0f MB); ratio %.2f\n",
           d, name, r[1], r[2] / 1024, o[1], o[2] / 1024, o[1] / r[1] }'
}

echo "rows: $rows movements (all but one in fifty on the process date)"
start=$(date +%s%N)
"$tool" gen --sqlite "$work/mov.db" "$rows"
echo "sqlite: generated in $(( ($(date +%s%N) - start) / 1000000 )) ms"
sqlite3 "$work/mov.db" "$query" >/dev/null   # page cache warm for both
shell=$(best_of_3 sqlite3 "$work/mov.db" "$query")
ours=$(ours_best --sqlite "$work/mov.db")
report sqlite "sqlite3 shell" "$shell" "$ours"
echo "sqlite target: ratio <= 2.00, peak < 1024 MB"
status=0
if ! awk -v ref="$shell" -v ours="$(tail -n 1 <<<"$ours")" 'BEGIN {
       split(ref, r, " "); split(ours, o, " "); exit !(o[1] / r[1] <= 2.0 && o[2] / 1024 < 1024) }'; then
  echo "sqlite: MISSED the walk's target"; status=1
fi

cp "$work/mov.db" "$work/wal.db"
lookup_ok() {   # the lookup line on standard input, echoed; fails above 5 us a lookup
  local line; line=$(cat); echo "$line"
  awk -v l="$line" 'BEGIN { n = split(l, f, " "); for (i = 1; i < n; i++) if (f[i] == "us_per_lookup") exit !(f[i + 1] < 5); exit 1 }'
}
"$tool" lookup --sqlite "$work/mov.db" 200000 | lookup_ok || { echo "sqlite: MISSED the lookup's target"; status=1; }
QV_BENCH_EXTRA="JournalMode=WAL" "$tool" lookup --sqlite "$work/wal.db" 200000 | sed 's/^sqlite/sqlite (WAL)/' \
  | lookup_ok || { echo "sqlite (WAL): MISSED the lookup's target"; status=1; }
echo "sqlite lookup target: < 5 us"

if [ -z "${QUORVAT_TEST_PG:-}" ] && ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1; then
  # shellcheck source=/dev/null
  source "$top/scripts/pg-cluster"
  pg_cluster_start
  started_pg=1
fi
if [ -n "${QUORVAT_TEST_PG:-}" ] && command -v psql >/dev/null; then
  pg_db=qv_bench_data_$$
  psql -X -q -d "$QUORVAT_TEST_PG" -c "CREATE DATABASE $pg_db" >/dev/null
  conninfo="$QUORVAT_TEST_PG dbname=$pg_db"
  start=$(date +%s%N)
  "$tool" gen --pg "$conninfo" "$rows"
  echo "pg: generated in $(( ($(date +%s%N) - start) / 1000000 )) ms"
  psql -X -q -A -t -d "$conninfo" -c "$query" >/dev/null
  ref=$(best_of_3 psql -X -q -A -t -d "$conninfo" -c "$query")
  ours=$(ours_best --pg "$conninfo")
  report pg psql "$ref" "$ours"
  "$tool" lookup --pg "$conninfo" 20000
else
  echo "pg: no server (set QUORVAT_TEST_PG or install postgresql)"
fi
if [ "$status" -eq 0 ]; then
  echo "targets met"
else
  echo "targets missed (see above)"
  exit 1
fi
