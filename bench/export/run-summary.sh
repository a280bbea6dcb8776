#!/usr/bin/env bash
# What the run summary and the manifest (with the SHA-256 of the file) cost a type-0 batch
# run over N generated movements of one date on SQLite: the same run side by side with
# summaries turned off (QUORVAT_SIN_RESUMEN=1), alternating, best of QUORVAT_BENCH_REPEAT
# runs each (default 5; the machine is shared). Target: at most 5% more time at
# N = 1,000,000.
#
#   bench/export/run-summary.sh [N ...]        (default: 1000000)
#
# Needs quorvat-run, the plug-in and data_movements of a Release build: bench/run builds
# them in build-bench/; QUORVAT_BENCH_BIN names another bin folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QUORVAT_BENCH_BIN:-$top/build-bench/stage/bin}
repeat=${QUORVAT_BENCH_REPEAT:-5}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000)

for tool in quorvat-run data_movements; do
  if [ ! -x "$bin/$tool" ]; then
    echo "run-summary.sh: $bin/$tool is not built (bench/run builds it; QUORVAT_BENCH_BIN names another folder)" >&2
    exit 1
  fi
done

work=$(mktemp -d /tmp/quorvat-summary.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/settings/Version" "$work/out"
printf '[Regional]\r\nFormatoFechaCorta=dd/mm/yyyy\r\nSeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=1252\r\n' \
  > "$work/settings/Version/Textos.ini"

# One run; prints its milliseconds; fails when the run does not end satisfactorily.
run_once() {
  local off=$1 start end
  rm -f "$work"/out/*
  start=$(date +%s%N)
  env QUORVAT_DIR="$work/settings" QT_QPA_PLATFORM=offscreen ${off:+QUORVAT_SIN_RESUMEN=1} \
    "$bin/quorvat-run" --batch --fecha 31/10/2020 --ruta "$work/out/" --tipo 0 QNmPlimo >"$work/stdout.txt" 2>&1 || {
    echo "run-summary.sh: the run failed:" >&2; cat "$work/stdout.txt" >&2; return 1; }
  end=$(date +%s%N)
  grep -qx 'Proceso terminado satisfactoriamente' "$work/stdout.txt" || {
    echo "run-summary.sh: the run did not end satisfactorily:" >&2; cat "$work/stdout.txt" >&2; return 1; }
  if [ -n "$off" ]; then
    ! grep -q '^Resumen' "$work/stdout.txt" && ! ls "$work"/out/*.manifest.json >/dev/null 2>&1 || {
      echo "run-summary.sh: QUORVAT_SIN_RESUMEN=1 still wrote a summary or a manifest" >&2; return 1; }
  else
    grep -q '^Resumen: ' "$work/stdout.txt" && [ -f "$work/out/ArchivoPlano_QNmPlimo_31102020.txt.manifest.json" ] || {
      echo "run-summary.sh: no summary or no manifest" >&2; cat "$work/stdout.txt" >&2; return 1; }
  fi
  echo $(( (end - start) / 1000000 ))
}

status=0
for n in "${sizes[@]}"; do
  rows=$(awk -v n="$n" 'BEGIN { r = n; while (r - int(r / 50) < n) r++; print r }')
  db="$work/mov-$n.db"
  "$bin/data_movements" gen --sqlite "$db" "$rows" >/dev/null
  printf '[DEMO]\r\nDriver=SQLite\r\nDatabase=%s\r\n' "$db" > "$work/settings/Conexiones.ini"
  run_once "" >/dev/null   # warms the page cache
  best_on=0 best_off=0
  for _ in $(seq "$repeat"); do
    t=$(run_once 1); if [ "$best_off" -eq 0 ] || [ "$t" -lt "$best_off" ]; then best_off=$t; fi
    t=$(run_once ""); if [ "$best_on" -eq 0 ] || [ "$t" -lt "$best_on" ]; then best_on=$t; fi
  done
  mb=$(du -m "$work/out/ArchivoPlano_QNmPlimo_31102020.txt" | cut -f1)
  extra=$(awk -v a="$best_on" -v b="$best_off" 'BEGIN { printf "%+.1f", (a - b) * 100 / b }')
  verdict=ok
  if awk -v e="$extra" 'BEGIN { exit !(e > 5) }'; then verdict="OVER TARGET"; status=1; fi
  echo "N=$n: type 0 without summary ${best_off} ms, with summary and manifest ${best_on} ms (${extra}%, target <= +5%), ${mb} MB file: $verdict"
  grep '^Resumen' "$work/stdout.txt"
done
[ "$status" -eq 0 ] && echo "targets met" || echo "targets missed (see above)"
exit "$status"
