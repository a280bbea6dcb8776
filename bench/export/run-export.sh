#!/usr/bin/env bash
# Whole batch runs of the export, process types 0 (flat file) and 1 (JSON), over N generated
# movements of one date, beside the engine alone on the same statement: on SQLite a small
# program stepping the export's own movement query (the interface's statement, its
# parameters bound as the product binds them) and reading every column as text
# (bench/data's engine_movements); on PostgreSQL psql copying the same query's rows to
# /dev/null (COPY ... TO STDOUT). What a run costs beyond that is ours. Runs alternate
# (engine, type 0, engine, type 1, the shell: on PostgreSQL a run pays for the one before
# it, so each type comes after the engine), QUORVAT_BENCH_REPEAT rounds (default 3); every
# figure is the median of its runs. Up to 1,000,000 movements the database's shell doing the export's job
# (the query with the per-row account lookup written as tab-separated text) runs too, for
# information. Also measured at 1,000,000: loading the movements whole as the window does
# for its grid (data_movements load: process start, connection and the whole load). Peak
# memory from /usr/bin/time (or getrusage). A batch run reads the movements forward only,
# so its memory should not grow with N, nor its time faster than N.
#
# Targets (at N = 1,000,000 unless said): types 0 and 1 at most 1.25 times the engine alone
# on SQLite and at most 1.05 times on PostgreSQL; loading into the window under 1.5 s on both
# engines; peak memory of a batch run under 60 MB, at 1,000,000 and at 10,000,000; at
# 10,000,000 each type's time at most 10% above ten times its figure at 1,000,000 (that size
# must come first). Every figure is printed beside its target; the script exits 1 when one
# is missed. The ledger's target (at most 1.0 times type 0 over 98,208 movements) is
# measured by bench/ledger/run-ledger.sh.
#
#   bench/export/run-export.sh [N ...]        (default: 100000 1000000 10000000)
#
# PostgreSQL runs when QUORVAT_TEST_PG names a server (a database per N is created there
# and dropped), or in a throwaway cluster when the server binaries are installed;
# QUORVAT_BENCH_PG=0 skips it.
# Needs quorvat-run, the plug-in, data_movements and engine_movements (bench/data) of a
# Release build: bench/run builds them in build-bench/; QUORVAT_BENCH_BIN names another bin
# folder. For N up to 100,000 the files are also checked against tests/oracle/expected.py.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QUORVAT_BENCH_BIN:-$top/build-bench/stage/bin}
repeat=${QUORVAT_BENCH_REPEAT:-3}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000 10000000)

for tool in quorvat-run data_movements engine_movements; do
  if [ ! -x "$bin/$tool" ]; then
    echo "run-export.sh: $bin/$tool is not built (bench/run builds it; QUORVAT_BENCH_BIN names another folder)" >&2
    exit 1
  fi
done
command -v sqlite3 >/dev/null || { echo "run-export.sh: the sqlite3 shell is not installed" >&2; exit 1; }
# Peak memory of a child: /usr/bin/time where installed, else Python's getrusage.
if [ -x /usr/bin/time ]; then
  peak_of() { local out=$1; shift; /usr/bin/time -f '%M' -o "$out" "$@"; }
else
  peak_of() {
    python3 -c 'import resource, subprocess, sys
rc = subprocess.call(sys.argv[2:])
open(sys.argv[1], "w").write("%d\n" % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
sys.exit(rc)' "$@"
  }
fi

work=$(mktemp -d /tmp/quorvat-export.XXXXXX)
pg_conn="" started_pg=0 pg_dbs=()
cleanup() {
  for d in "${pg_dbs[@]}"; do psql -X -q -d "$pg_conn" -c "DROP DATABASE IF EXISTS $d WITH (FORCE)" >/dev/null 2>&1 || true; done
  if [ "$started_pg" -eq 1 ]; then pg_cluster_stop; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/settings/Version" "$work/out"
printf '[Regional]\r\nFormatoFechaCorta=dd/mm/yyyy\r\nSeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=1252\r\n' \
  > "$work/settings/Version/Textos.ini"

if [ "${QUORVAT_BENCH_PG:-1}" != 0 ] && command -v psql >/dev/null; then
  if [ -n "${QUORVAT_TEST_PG:-}" ]; then
    pg_conn=$QUORVAT_TEST_PG
  elif ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1; then
    # shellcheck source=scripts/pg-cluster
    source "$top/scripts/pg-cluster"
    pg_cluster_start && started_pg=1 && pg_conn=$QUORVAT_TEST_PG
  fi
fi

# The shell's job: the movement query of the interface with the account name of each row
# as the data set looks it up (company 1, the row's chart and account code).
column_list="D.COD_EMPR D.COD_EMPL D.NRO_CONT B.COD_INTE D.COD_CONT D.CAM_RELA D.COD_CONC D.TIP_CONT
 D.VAL_TRAN D.NAT_TRAN D.CUE_PART D.COD_CUEN D.CUE_CONT D.OBS_ERVA D.SUB_CUE1 D.SUB_CUE2
 D.SUB_CUE3 D.SUB_CUE4 D.SUB_CUE5 D.SUB_CTR1 D.SUB_CTR2 D.SUB_CTR3 D.SUB_CTR4 D.SUB_CTR5
 D.NRO_DOCU D.FEC_DOCU D.EST_MOVI D.CCO_RELA D.COD_TREL D.ACT_USUA D.ACT_ESTA D.ACT_HORA"
columns=$(echo $column_list | sed 's/ /, /g')
lookup="(SELECT C.NOM_CUEN FROM NM_NCMCO C WHERE C.COD_EMPR = 1 AND C.COD_CONT = D.COD_CONT AND C.COD_CUEN = D.COD_CUEN)"
from="FROM NM_DNCMO D, BI_EMPLE B
WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL AND FEC_PROC = '2020-10-31 00:00:00'"
shell_sql="SELECT $columns, $lookup $from;"
# The export's own statement, its values written in, for psql's COPY.
copy_sql="COPY ($("$bin/engine_movements" --pg-text 1)) TO STDOUT"

# Runs "$@" once; prints "milliseconds peak_kB"; fails when the command does.
measure() {
  local start end
  start=$(date +%s%N)
  peak_of "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
    echo "run-export.sh: failed: $*" >&2
    cat "$work/stdout.txt" "$work/stderr.txt" >&2
    return 1
  }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$work/time.txt")"
}
# Median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
over() { awk -v r="$1" -v t="$2" 'BEGIN { exit !(r > t) }'; }

status=0
# V: a figure's verdict against its limit at the sizes where the target holds.
#   verdict VALUE LIMIT HOLDS TEXT    (HOLDS: 1 when the target holds at this size)
verdict() {
  if [ "$3" -ne 1 ]; then V="(target $4, for information here)"
  elif over "$1" "$2"; then V="MISSED (target $4)"; status=1
  else V="ok (target $4)"; fi
}
declare -A ms_1m=()

# One engine at one size: alternating rounds of the engine alone, the shell (up to
# 1,000,000) and both types.
#   run_engine LABEL N ENGINE_COMMAND...    (settings/Conexiones.ini already names the database)
run_engine() {
  local label=$1 n=$2; shift 2
  local -a engine=("$@") engine_ms=() shell_ms=() t0_ms=() t1_ms=() kb_max=0 t k
  local ours=(env QUORVAT_DIR="$work/settings" QT_QPA_PLATFORM=offscreen "$bin/quorvat-run" --batch --fecha 31/10/2020
              --ruta "$work/out/")
  local -a shell=()
  if [ "$n" -le 1000000 ]; then
    if [ "$label" = SQLite ]; then shell=(sqlite3 -batch -tabs -cmd ".output $work/out/shell.tsv" "$db" "$shell_sql")
    else shell=(psql -X -q -A -t -F $'\t' -d "$conn" -o "$work/out/psql.tsv" -c "$shell_sql"); fi
  fi
  "${engine[@]}" >/dev/null   # warms the caches
  for _ in $(seq "$repeat"); do
    for tipo in 0 1; do
      # The engine alone before each type: each then runs in the same place of the round.
      read -r t k < <(measure "${engine[@]}"); [ -n "${t:-}" ] || exit 1; engine_ms+=("$t")
      rm -f "$work"/out/*_QNmPlimo_*
      read -r t k < <(measure "${ours[@]}" --tipo "$tipo" QNmPlimo); [ -n "${t:-}" ] || exit 1
      grep -qx 'Proceso terminado satisfactoriamente' "$work/stdout.txt" || {
        echo "run-export.sh: $label type $tipo did not end satisfactorily:" >&2; cat "$work/stdout.txt" >&2; exit 1; }
      if [ "$tipo" -eq 0 ]; then t0_ms+=("$t"); file="$work/out/ArchivoPlano_QNmPlimo_31102020.txt" want=$n
      else t1_ms+=("$t"); file="$work/out/Json_QNmPlimo_31102020.json" want=$((1 + 35 * n)); fi
      [ "$k" -gt "$kb_max" ] && kb_max=$k
      lines=$(wc -l < "$file")
      [ "$lines" -eq "$want" ] || { echo "run-export.sh: $file has $lines lines, not $want" >&2; exit 1; }
      if [ "$n" -le 100000 ]; then
        cmp -s "$file" "$work/oracle/$(basename "$file")" \
          || { echo "run-export.sh: $label type $tipo differs from the oracle's file" >&2; exit 1; }
      fi
    done
    # Last in the round: the shell's export writes a file of its own as large as ours, whose
    # write-back would otherwise fall on the run after it.
    if [ ${#shell[@]} -gt 0 ]; then
      read -r t k < <(measure "${shell[@]}"); [ -n "${t:-}" ] || exit 1; shell_ms+=("$t")
      rm -f "$work"/out/*.tsv
    fi
  done
  rm -f "$work"/out/*_QNmPlimo_* "$work"/out/*.tsv
  local pe p0 p1 at1m=0 at10m=0
  [ "$n" -eq 1000000 ] && at1m=1
  [ "$n" -eq 10000000 ] && at10m=1
  pe=$(median "${engine_ms[@]}"); p0=$(median "${t0_ms[@]}"); p1=$(median "${t1_ms[@]}")
  local target=1.25; [ "$label" = PostgreSQL ] && target=1.05
  echo "$label N=$n: engine alone ${pe} ms"
  for tipo in 0 1; do
    local ms=$p0; [ "$tipo" -eq 1 ] && ms=$p1
    local r; r=$(ratio "$ms" "$pe")
    verdict "$r" "$target" "$at1m" "<= $target at N = 1000000"
    echo "$label N=$n: type $tipo ${ms} ms, ratio to the engine alone ${r}: $V"
    if [ ${#shell_ms[@]} -gt 0 ]; then
      echo "$label N=$n: type $tipo ratio to the shell's export $(ratio "$ms" "$(median "${shell_ms[@]}")") (shell $(median "${shell_ms[@]}") ms; for information)"
    fi
    [ "$at1m" -eq 1 ] && ms_1m[$label,$tipo]=$ms
    if [ "$at10m" -eq 1 ]; then
      local base=${ms_1m[$label,$tipo]:-}
      if [ -z "$base" ]; then
        echo "$label N=$n: type $tipo time: MISSED (no figure at N = 1000000 to compare with: run that size first)"; status=1
      else
        r=$(ratio "$ms" "$((base * 10))")
        verdict "$r" 1.10 1 "<= 1.10 times ten times the figure at N = 1000000, $((base * 10)) ms"
        echo "$label N=$n: type $tipo ${ms} ms, ${r} times ten times the figure at N = 1000000: $V"
      fi
    fi
  done
  verdict "$((kb_max / 1024))" 59 "$(( at1m || at10m ))" "< 60 MB at N = 1000000 and 10000000"
  echo "$label N=$n: peak memory of a batch run $((kb_max / 1024)) MB: $V"
  if [ "$at1m" -eq 1 ]; then
    # Loading alone, whole, as the window loads its grid (a batch run reads forward only).
    local load_ms=()
    for _ in $(seq "$repeat"); do
      read -r t k < <(measure env QUORVAT_CLAVE= "$bin/data_movements" load "${load_db[@]}"); [ -n "${t:-}" ] || exit 1
      load_ms+=("$t")
    done
    local pl; pl=$(median "${load_ms[@]}")
    verdict "$pl" 1499 1 "< 1500 ms"
    echo "$label N=$n: loading the movements into the window ${pl} ms (peak $((k / 1024)) MB): $V"
  fi
}

for n in "${sizes[@]}"; do
  # bench/data's generator puts one movement in fifty on another date: ask for enough rows
  # that exactly n fall on 31 October 2020.
  rows=$(awk -v n="$n" 'BEGIN { r = n; while (r - int(r / 50) < n) r++; print r }')
  db="$work/mov-$n.db"
  "$bin/data_movements" gen --sqlite "$db" "$rows" >/dev/null
  got=$(sqlite3 "$db" "SELECT COUNT(*) $from")
  [ "$got" -eq "$n" ] || { echo "run-export.sh: the generator gave $got movements, not $n" >&2; exit 1; }
  if [ "$n" -le 100000 ]; then
    mkdir -p "$work/oracle"
    python3 "$top/tests/oracle/expected.py" --sqlite "$db" --fecha 31/10/2020 --outdir "$work/oracle" >/dev/null
  fi
  printf '[DEMO]\r\nDriver=SQLite\r\nDatabase=%s\r\n' "$db" > "$work/settings/Conexiones.ini"
  load_db=(--sqlite "$db")
  run_engine SQLite "$n" "$bin/engine_movements" --sqlite "$db" 1
  rm -f "$db"

  if [ -n "$pg_conn" ]; then
    name="quorvat_bench_$n"
    pg_dbs+=("$name")
    psql -X -q -d "$pg_conn" -c "SET client_min_messages = warning" -c "DROP DATABASE IF EXISTS $name" \
      -c "CREATE DATABASE $name" >/dev/null
    conn=$(sed -E "s/dbname=[^ ]*//" <<<"$pg_conn")" dbname=$name"
    "$bin/data_movements" gen --pg "$conn" "$rows" >/dev/null
    # As a database that has been in use: statistics taken and the new rows' visibility
    # settled, so no run pays for the first scan after the bulk load or meets autovacuum.
    psql -X -q -d "$conn" -c "VACUUM ANALYZE" >/dev/null
    if [ "$n" -le 100000 ]; then
      python3 "$top/tests/oracle/expected.py" --pg "$conn" --fecha 31/10/2020 --outdir "$work/oracle" >/dev/null
    fi
    printf '[DEMO]\r\nDriver=PG\r\nDatabase=%s\r\n' "$conn" > "$work/settings/Conexiones.ini"
    load_db=(--pg "$conn")
    run_engine PostgreSQL "$n" psql -X -q -d "$conn" -o /dev/null -c "$copy_sql"
    psql -X -q -d "$pg_conn" -c "DROP DATABASE IF EXISTS $name WITH (FORCE)" >/dev/null
  fi
done
echo "The ledger file's target (at most 1.0 times type 0 over 98,208 movements) is measured by bench/ledger/run-ledger.sh."
if [ "$status" -eq 0 ]; then
  echo "targets met"
else
  echo "targets missed (see above)"
  exit 1
fi
