#!/usr/bin/env bash
# Whole batch runs of the export, process types 0 (flat file) and 1 (JSON), over N generated
# movements of one date on SQLite, side by side with the sqlite3 shell printing the same
# rows with the same per-row account lookup (a correlated subquery) as tab-separated text
# into a file of the same folder. Best of QUORVAT_BENCH_REPEAT runs (default 3; the machine
# is shared); peak memory from /usr/bin/time (or getrusage). Targets: at most 1.5 times the shell's time,
# peak memory under 1 GB at N = 1,000,000.
#
#   bench/export/run-export.sh [N ...]        (default: 100000 1000000)
#
# Needs quorvat-run, the plug-in and data_movements (bench/data's generator) of a Release
# build: bench/run builds them in build-bench/; QUORVAT_BENCH_BIN names another bin folder.
# For N up to 100,000 the files are also checked against tests/oracle/expected.py.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QUORVAT_BENCH_BIN:-$top/build-bench/stage/bin}
repeat=${QUORVAT_BENCH_REPEAT:-3}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)

for tool in quorvat-run data_movements; do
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
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/settings/Version" "$work/out"
printf '[Regional]\r\nFormatoFechaCorta=dd/mm/yyyy\r\nSeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=1252\r\n' \
  > "$work/settings/Version/Textos.ini"

# The movement query of the interface, and the account name of each row as the data set
# looks it up (company 1, the row's chart and account code).
columns="D.COD_EMPR, D.COD_EMPL, D.NRO_CONT, B.COD_INTE, D.COD_CONT, D.CAM_RELA, D.COD_CONC, D.TIP_CONT,
 D.VAL_TRAN, D.NAT_TRAN, D.CUE_PART, D.COD_CUEN, D.CUE_CONT, D.OBS_ERVA, D.SUB_CUE1, D.SUB_CUE2,
 D.SUB_CUE3, D.SUB_CUE4, D.SUB_CUE5, D.SUB_CTR1, D.SUB_CTR2, D.SUB_CTR3, D.SUB_CTR4, D.SUB_CTR5,
 D.NRO_DOCU, D.FEC_DOCU, D.EST_MOVI, D.CCO_RELA, D.COD_TREL, D.ACT_USUA, D.ACT_ESTA, D.ACT_HORA"
shell_sql="SELECT $columns,
 (SELECT C.NOM_CUEN FROM NM_NCMCO C WHERE C.COD_EMPR = 1 AND C.COD_CONT = D.COD_CONT AND C.COD_CUEN = D.COD_CUEN)
FROM NM_DNCMO D, BI_EMPLE B
WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL AND FEC_PROC = '2020-10-31 00:00:00';"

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

# Best time of $repeat runs, and the highest peak memory seen.
best() {
  local b=0 m=0 t k
  for _ in $(seq "$repeat"); do
    rm -f "$work"/out/*
    read -r t k < <(measure "$@")
    [ -n "${t:-}" ] || exit 1
    if [ "$b" -eq 0 ] || [ "$t" -lt "$b" ]; then b=$t; fi
    if [ "$k" -gt "$m" ]; then m=$k; fi
  done
  echo "$b $m"
}


status=0
for n in "${sizes[@]}"; do
  # bench/data's generator puts one movement in fifty on another date: ask for enough rows
  # that exactly n fall on 31 October 2020.
  rows=$(awk -v n="$n" 'BEGIN { r = n; while (r - int(r / 50) < n) r++; print r }')
  db="$work/mov-$n.db"
  "$bin/data_movements" gen --sqlite "$db" "$rows" >/dev/null
  got=$(sqlite3 "$db" "SELECT COUNT(*) FROM NM_DNCMO D, BI_EMPLE B WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL AND FEC_PROC = '2020-10-31 00:00:00'")
  [ "$got" -eq "$n" ] || { echo "run-export.sh: the generator gave $got movements, not $n" >&2; exit 1; }
  printf '[DEMO]\r\nDriver=SQLite\r\nDatabase=%s\r\n' "$db" > "$work/settings/Conexiones.ini"
  shell=(sqlite3 -batch -tabs -cmd ".output $work/out/shell.tsv" "$db" "$shell_sql")
  "${shell[@]}"   # warms the page cache
  read -r shell_ms shell_kb < <(best "${shell[@]}")
  [ -n "${shell_ms:-}" ] || exit 1
  echo "N=$n: sqlite3 shell ${shell_ms} ms, peak $((shell_kb / 1024)) MB"
  for tipo in 0 1; do
    read -r ms kb < <(best env QUORVAT_DIR="$work/settings" QT_QPA_PLATFORM=offscreen \
      "$bin/quorvat-run" --batch --fecha 31/10/2020 --ruta "$work/out/" --tipo "$tipo" QNmPlimo)
    [ -n "${ms:-}" ] || exit 1
    grep -qx 'Proceso terminado satisfactoriamente' "$work/stdout.txt" || {
      echo "run-export.sh: type $tipo did not end satisfactorily:" >&2; cat "$work/stdout.txt" >&2; exit 1; }
    if [ "$tipo" -eq 0 ]; then
      file="$work/out/ArchivoPlano_QNmPlimo_31102020.txt" want=$n
    else
      file="$work/out/Json_QNmPlimo_31102020.json" want=$((1 + 35 * n))
    fi
    lines=$(wc -l < "$file")
    [ "$lines" -eq "$want" ] || { echo "run-export.sh: $file has $lines lines, not $want" >&2; exit 1; }
    if [ "$n" -le 100000 ]; then
      python3 "$top/tests/oracle/expected.py" --sqlite "$db" --fecha 31/10/2020 --outdir "$work" >/dev/null
      cmp -s "$file" "$work/$(basename "$file")" \
        || { echo "run-export.sh: type $tipo differs from the oracle's file" >&2; exit 1; }
    fi
    ratio=$(awk -v a="$ms" -v b="$shell_ms" 'BEGIN { printf "%.2f", a / b }')
    mb=$((kb / 1024))
    verdict=ok
    if awk -v r="$ratio" 'BEGIN { exit !(r > 1.5) }'; then verdict="SLOWER THAN TARGET"; status=1; fi
    if [ "$n" -ge 1000000 ] && [ "$kb" -ge 1048576 ]; then verdict="$verdict; MEMORY OVER TARGET"; status=1; fi
    echo "N=$n: type $tipo ${ms} ms (ratio ${ratio}, target <= 1.5), peak ${mb} MB, $(du -m "$file" | cut -f1) MB written: $verdict"
  done
done
[ "$status" -eq 0 ] && echo "targets met" || echo "targets missed (see above)"
