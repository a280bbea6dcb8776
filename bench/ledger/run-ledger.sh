#!/usr/bin/env bash
# The ledger posting file (--comprobantes) beside the flat-file export (type 0) over the same
# movements, in one run: N generated movements of 31 October 2020 on SQLite (and on
# PostgreSQL, below), in NM_DNCMO for the export and copied into NM_NCMOV for the ledger. The two runs alternate,
# QUORVAT_BENCH_REPEAT times each (default 5, at least 3), and their medians are compared,
# so a busy moment of the shared machine falls on both alike; the processor times are
# printed too; peak memory from getrusage (the highest of the runs).
# Targets: the ledger run at most 1.0 times the type-0 run, peak memory under 200 MB. Each
# figure is printed beside its target; a miss exits 1. Every bridge and totals line is
# checked against exact sums of the amounts the files write.
#
#   bench/ledger/run-ledger.sh [N]        (default: 98208, that is 99 full files)
#
# PostgreSQL runs when QUORVAT_TEST_PG names a server (a database is created there and
# dropped), or in a throwaway cluster when the server binaries are installed;
# QUORVAT_BENCH_PG=0 skips it.
# Needs quorvat-run, the plug-in and data_movements (bench/data's generator) of a Release
# build: bench/run builds them in build-bench/; QUORVAT_BENCH_BIN names another bin folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QUORVAT_BENCH_BIN:-$top/build-bench/stage/bin}
repeat=${QUORVAT_BENCH_REPEAT:-5}
[ "$repeat" -ge 3 ] || repeat=3
n=${1:-98208}

for tool in quorvat-run data_movements; do
  if [ ! -x "$bin/$tool" ]; then
    echo "run-ledger.sh: $bin/$tool is not built (bench/run builds it; QUORVAT_BENCH_BIN names another folder)" >&2
    exit 1
  fi
done
command -v sqlite3 >/dev/null || { echo "run-ledger.sh: the sqlite3 shell is not installed" >&2; exit 1; }
# Peak memory (kB) and processor time (ms, user and system) of a child.
peak_of() {
  python3 -c 'import resource, subprocess, sys
rc = subprocess.call(sys.argv[2:])
u = resource.getrusage(resource.RUSAGE_CHILDREN)
open(sys.argv[1], "w").write("%d %d\n" % (u.ru_maxrss, round((u.ru_utime + u.ru_stime) * 1000)))
sys.exit(rc)' "$@"
}

work=$(mktemp -d /tmp/quorvat-ledger.XXXXXX)
pg_conn="" started_pg=0 pg_db=""
cleanup() {
  if [ -n "$pg_db" ]; then psql -X -q -d "$pg_conn" -c "DROP DATABASE IF EXISTS $pg_db WITH (FORCE)" >/dev/null 2>&1 || true; fi
  if [ "$started_pg" -eq 1 ]; then pg_cluster_stop; fi
  [ -n "${QUORVAT_BENCH_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/settings/Version" "$work/out" "$work/flat"
printf '[Regional]\r\nFormatoFechaCorta=dd/mm/yyyy\r\nSeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=1252\r\n' \
  > "$work/settings/Version/Textos.ini"

# Runs "$@" once; prints "milliseconds peak_kB cpu_ms"; fails when the command does.
measure() {
  local start end
  start=$(date +%s%N)
  peak_of "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
    echo "run-ledger.sh: failed: $*" >&2
    cat "$work/stdout.txt" "$work/stderr.txt" >&2
    return 1
  }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$work/time.txt")"
}

# The median of its arguments (whole numbers).
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# The same movements as ledger movements, in the order the export walks them (SQL both
# engines take).
ledger_sql="INSERT INTO NM_NCMOV (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, CAM_RELA,
  COD_CONC, COD_CUEN, SUB_CUE1, SUB_CUE2, SUB_CUE3, SUB_CUE4, SUB_CUE5, TIP_CONT, VAL_TRAN, NAT_TRAN, OBS_ERVA,
  NRO_DOCU, FEC_DOCU, EST_MOVI, CCO_RELA, COD_TREL, VAL_BASE, CAS_CONT)
 SELECT D.ACT_USUA, D.ACT_HORA, D.ACT_ESTA, D.COD_EMPR, D.COD_CONT, D.FEC_PROC, D.COD_IPRO, D.CAM_RELA, D.COD_CONC,
  D.COD_CUEN, D.SUB_CUE1, D.SUB_CUE2, D.SUB_CUE3, D.SUB_CUE4, D.SUB_CUE5, D.TIP_CONT, D.VAL_TRAN, D.NAT_TRAN,
  D.OBS_ERVA, D.NRO_DOCU, D.FEC_DOCU, D.EST_MOVI, D.CCO_RELA, D.COD_TREL, 0, 0
 FROM NM_DNCMO D, BI_EMPLE B
 WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL AND D.FEC_PROC = '2020-10-31 00:00:00'"
count_sql="SELECT COUNT(*) FROM NM_NCMOV WHERE FEC_PROC = '2020-10-31 00:00:00'"

# The generator puts one movement in fifty on another date: ask for enough rows that
# exactly n fall on 31 October 2020.
rows=$(awk -v n="$n" 'BEGIN { r = n; while (r - int(r / 50) < n) r++; print r }')
status=0
files=$(( (n + 991) / 992 ))
[ "$files" -ge 1 ] || files=1

# Every bridge line is the exact difference of its file's amounts as written, and the totals
# line the exact sums of the run (Python's decimal, on the files themselves).
check_files() {
  local count lines want
  count=$(ls "$work/out" | grep -c -- '-Comprobantes$' || true)
  [ "$count" -eq "$files" ] || { echo "run-ledger.sh: $count ledger files, not $files" >&2; return 1; }
  lines=$(cat "$work"/out/*-Comprobantes | wc -l)
  # Every file: its title and movements, a bridge line when there are several files; the
  # totals line once.
  want=$(( n + files + (files > 1 ? files : 0) + 1 ))
  [ "$lines" -eq "$want" ] || { echo "run-ledger.sh: $lines lines written, not $want" >&2; return 1; }
  python3 - "$work/out" <<'PY'
import decimal, glob, os, sys
D = decimal.Decimal
def text(v):
    if v == 0:
        return "0"
    t = format(v, "f")
    return t.rstrip("0").rstrip(".") if "." in t else t
debits = credits = D(0)
bad = 0
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*-Comprobantes"))):
    lines = open(path, "rb").read().decode("cp1252").split("\r\n")
    d = c = D(0)
    for line in lines[1:]:
        v = line.split("\t")
        if len(v) == 35:
            a = D(v[16] or "0")
            if v[12] == "D":
                d += a
            else:
                c += a
        elif len(v) == 26:
            want = (text(abs(d - c)), "D" if c >= d else "C")
            if (v[16], v[12]) != want:
                bad += 1
                print("run-ledger.sh: %s: bridge %s %s, exact %s %s" % (os.path.basename(path), v[12], v[16], want[1], want[0]))
        elif line.startswith("\t\t\t\tD\t"):
            debits += d
            credits += c
            v = line.split("\t")
            if (v[5], v[7].rstrip("\r")) != (text(debits), text(credits)):
                bad += 1
                print("run-ledger.sh: totals D %s C %s, exact %s %s" % (v[5], v[7], text(debits), text(credits)))
            d = c = D(0)
    debits += d
    credits += c
sys.exit(1 if bad else 0)
PY
}

# Type 0 and the ledger, alternating, over the database Conexiones.ini names; prints the
# figures beside their targets and clears status on a miss.
compare() {
  local engine=$1 t k u
  local flat_t=() flat_c=() ledger_t=() ledger_c=() flat_kb=0 kb=0
  local run=(env QUORVAT_DIR="$work/settings" QT_QPA_PLATFORM=offscreen "$bin/quorvat-run" --batch --fecha 31/10/2020)
  for _ in $(seq "$repeat"); do
    rm -f "$work"/flat/* "$work"/out/*
    read -r t k u < <(measure "${run[@]}" --ruta "$work/flat/" --tipo 0 QNmPlimo)
    [ -n "${t:-}" ] || exit 1
    grep -qx 'Proceso terminado satisfactoriamente' "$work/stdout.txt" || { cat "$work/stdout.txt" >&2; exit 1; }
    flat_t+=("$t") flat_c+=("$u")
    if [ "$k" -gt "$flat_kb" ]; then flat_kb=$k; fi
    read -r t k u < <(measure "${run[@]}" --ruta "$work/out/" --puente 2815 --comprobantes QNmPlimo)
    [ -n "${t:-}" ] || exit 1
    grep -qx 'Proceso terminado satisfactoriamente' "$work/stdout.txt" || { cat "$work/stdout.txt" >&2; exit 1; }
    ledger_t+=("$t") ledger_c+=("$u")
    if [ "$k" -gt "$kb" ]; then kb=$k; fi
  done
  check_files || exit 1
  local flat_ms flat_cpu ms cpu ratio cpu_ratio time_ok=met mem_ok=met
  flat_ms=$(median "${flat_t[@]}") flat_cpu=$(median "${flat_c[@]}")
  ms=$(median "${ledger_t[@]}") cpu=$(median "${ledger_c[@]}")
  ratio=$(awk -v a="$ms" -v b="$flat_ms" 'BEGIN { printf "%.2f", a / b }')
  cpu_ratio=$(awk -v a="$cpu" -v b="$flat_cpu" 'BEGIN { printf "%.2f", a / b }')
  if awk -v r="$ratio" 'BEGIN { exit !(r > 1.0) }'; then time_ok=MISSED; status=1; fi
  if [ "$kb" -ge 204800 ]; then mem_ok=MISSED; status=1; fi
  echo "$engine N=$n, medians of $repeat alternating runs each:"
  echo "  type 0: ${flat_ms} ms (processor ${flat_cpu} ms), peak $((flat_kb / 1024)) MB"
  echo "  ledger: ${ms} ms (processor ${cpu} ms) in $files files"
  echo "  ledger / type 0: ${ratio} (target <= 1.00): $time_ok"
  echo "  ledger / type 0 in processor time: ${cpu_ratio} (no target)"
  echo "  ledger peak memory: $((kb / 1024)) MB (target < 200 MB): $mem_ok"
}

db="$work/mov.db"
"$bin/data_movements" gen --sqlite "$db" "$rows" >/dev/null
sqlite3 "$db" "$ledger_sql; ANALYZE;"
got=$(sqlite3 "$db" "$count_sql")
[ "$got" -eq "$n" ] || { echo "run-ledger.sh: $got ledger movements, not $n" >&2; exit 1; }
printf '[DEMO]\r\nDriver=SQLite\r\nDatabase=%s\r\n' "$db" > "$work/settings/Conexiones.ini"
sqlite3 "$db" "SELECT COUNT(*) FROM NM_DNCMO" >/dev/null   # warms the page cache
compare SQLite
rm -f "$db"

if [ "${QUORVAT_BENCH_PG:-1}" != 0 ] && command -v psql >/dev/null; then
  if [ -n "${QUORVAT_TEST_PG:-}" ]; then
    pg_conn=$QUORVAT_TEST_PG
  elif ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1; then
    # shellcheck source=scripts/pg-cluster
    source "$top/scripts/pg-cluster"
    pg_cluster_start && started_pg=1 && pg_conn=$QUORVAT_TEST_PG
  fi
fi
if [ -n "$pg_conn" ]; then
  pg_db="quorvat_bench_ledger"
  psql -X -q -d "$pg_conn" -c "SET client_min_messages = warning" -c "DROP DATABASE IF EXISTS $pg_db" \
    -c "CREATE DATABASE $pg_db" >/dev/null
  conn=$(sed -E "s/dbname=[^ ]*//" <<<"$pg_conn")" dbname=$pg_db"
  "$bin/data_movements" gen --pg "$conn" "$rows" >/dev/null
  psql -X -q -d "$conn" -c "$ledger_sql" >/dev/null
  # As a database that has been in use: statistics taken and the new rows' visibility settled.
  psql -X -q -d "$conn" -c "VACUUM ANALYZE" >/dev/null
  got=$(psql -X -q -A -t -d "$conn" -c "$count_sql")
  [ "$got" -eq "$n" ] || { echo "run-ledger.sh: $got ledger movements on PostgreSQL, not $n" >&2; exit 1; }
  printf '[DEMO]\r\nDriver=PG\r\nDatabase=%s\r\n' "$conn" > "$work/settings/Conexiones.ini"
  compare PostgreSQL
fi

if [ "$status" -eq 0 ]; then
  echo "targets met"
else
  echo "targets missed (see above)"
  exit 1
fi
