#!/usr/bin/env bash
# Peak memory of what reads the record of posts and the manifests, against their size:
#   - a dry run of type 2 ("Enviar JSON") over a journal of about SIZE_MB megabytes
#     (default 1024) against one of a few lines: target, within 16 MB of each other (the
#     journal is read in pieces, never held);
#   - `--verificar` of a manifest at the size bound (16 MB) and of one of SIZE_MB, which is
#     refused without being read: target, at most 4 x the bound above the host alone.
#
#   bench/export/run-journal.sh [SIZE_MB]
#
# Needs quorvat-run and the plug-in of a Release build (bench/run builds them in
# build-bench/; QUORVAT_BENCH_BIN names another bin folder).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QUORVAT_BENCH_BIN:-$top/build-bench/stage/bin}
size_mb=${1:-1024}
[ -x "$bin/quorvat-run" ] || { echo "run-journal.sh: $bin/quorvat-run is not built" >&2; exit 1; }

work=$(mktemp -d /tmp/quorvat-journal.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/settings/Version" "$work/out"
printf '[Regional]\r\nFormatoFechaCorta=dd/mm/yyyy\r\nSeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=1252\r\n' \
  > "$work/settings/Version/Textos.ini"
"$top/db/create-demo" --sqlite "$work/demo.db" >/dev/null
printf '[DEMO]\r\nDriver=SQLite\r\nDatabase=%s\r\n' "$work/demo.db" > "$work/settings/Conexiones.ini"
sqlite3 "$work/demo.db" "UPDATE GN_WEBSE SET WES_URLU = 'http://127.0.0.1:9' WHERE COD_EMPR = 1 AND TIP_SERV = 'C'"
printf '[{\r\n"CAMPO1":"31.10.2020"\r\n}]\r\n' > "$work/enviar.json"

# Journal lines like a run's, for other bodies, about mb megabytes.
make_journal() {
  python3 - "$1" "$2" <<'PY'
import sys
path, mb = sys.argv[1], int(sys.argv[2])
line = ('{"hora":"2020-11-01T08:00:00.000-05:00","empresa":1,"usuario":"OPERADOR","direccion":"http://127.0.0.1:9/employees",'
        '"archivo":"/datos/enviar.json","bytes":31,"sha256":"%064x","claveIdempotencia":"%064x","fase":"respuesta",'
        '"codigo":200,"estado":"HTTP/1.1 200 OK"}\n')
block = "".join(line % (i, i) for i in range(4096)).encode()
with open(path, "wb") as f:
    for _ in range(max(1, (mb << 20) // len(block))):
        f.write(block)
PY
}

peak() { tail -n 1 "$work/time.txt" | cut -d' ' -f1; }
seconds() { tail -n 1 "$work/time.txt" | cut -d' ' -f2; }
dry_run() {
  /usr/bin/time -f '%M %e' -o "$work/time.txt" env QUORVAT_DIR="$work/settings" QT_QPA_PLATFORM=offscreen \
    "$bin/quorvat-run" --batch --fecha 31/10/2020 --ruta "$work/enviar.json" --tipo 2 --ensayo QNmPlimo >"$work/stdout.txt" 2>&1 || true
  grep -qx 'Proceso terminado satisfactoriamente' "$work/stdout.txt" || {
    echo "run-journal.sh: the dry run did not end satisfactorily:" >&2; cat "$work/stdout.txt" >&2; exit 1; }
  peak
}
verify() {
  /usr/bin/time -f '%M' -o "$work/time.txt" "$bin/quorvat-run" --verificar "$1" >/dev/null 2>&1 || true
  peak
}

make_journal "$work/settings/BitacoraEnvios.jsonl" 1
small_kb=$(dry_run)
make_journal "$work/settings/BitacoraEnvios.jsonl" "$size_mb"
big_kb=$(dry_run)
big_s=$(seconds)
journal_mb=$(( $(stat -c %s "$work/settings/BitacoraEnvios.jsonl") >> 20 ))
rm -f "$work/settings/BitacoraEnvios.jsonl"
echo "dry run over a ${journal_mb} MB journal: peak $((big_kb / 1024)) MB in ${big_s} s; over a 1 MB one: $((small_kb / 1024)) MB"
status=0
if [ $(( big_kb - small_kb )) -gt $(( 16 * 1024 )) ]; then echo "target missed (within 16 MB)"; status=1; else echo "target met"; fi

# Manifests: one with as many files as the bound allows, and one far over it.
make_manifest() {
  python3 - "$1" "$2" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2])
head = '{"programa":"QNmPlimo","empresa":1,"usuario":"U","fechaProceso":"2020-10-31","tipo":"Generar Comprobantes","inicio":"","fin":"","archivos":['
entry = '{"nombre":"%02d-Comprobantes","bytes":0,"lineas":0,"sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}'
with open(path, "w") as f:
    f.write(head)
    n, written = 0, len(head) + 2
    while written + len(entry) + 1 < size:
        s = ("," if n else "") + entry % (n % 100)
        f.write(s); written += len(s); n += 1
    f.write("]}")
PY
}
base_kb=$(verify "$work/no-such.json")
make_manifest "$work/bound.json" $(( 16 << 20 ))
bound_kb=$(verify "$work/bound.json")
make_manifest "$work/big.json" $(( size_mb << 20 ))
over_kb=$(verify "$work/big.json")
echo "--verificar of a 16 MB manifest: peak $((bound_kb / 1024)) MB; of a ${size_mb} MB one (refused): $((over_kb / 1024)) MB; host alone $((base_kb / 1024)) MB"
if [ $(( bound_kb - base_kb )) -gt $(( 64 * 1024 )) ] || [ $(( over_kb - base_kb )) -gt $(( 64 * 1024 )) ]; then
  echo "target missed (at most 64 MB above the host alone)"; status=1
else
  echo "target met"
fi
exit $status
