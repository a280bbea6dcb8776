#!/usr/bin/env bash
# Peak memory of a type-2 run ("Enviar JSON") that posts a named .json file of about
# SIZE_MB megabytes (default 99) to a loopback service that reads the body and answers
# 200. The file is read once and posted from the same buffer: target, peak memory at most
# twice the file's size plus the host's own (measured with a 1 MB file).
#
#   bench/export/run-post-json.sh [SIZE_MB]
#
# Needs quorvat-run and the plug-in of a Release build (bench/run builds them in
# build-bench/; QUORVAT_BENCH_BIN names another bin folder).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QUORVAT_BENCH_BIN:-$top/build-bench/stage/bin}
size_mb=${1:-99}
[ -x "$bin/quorvat-run" ] || { echo "run-post-json.sh: $bin/quorvat-run is not built" >&2; exit 1; }

work=$(mktemp -d /tmp/quorvat-post.XXXXXX)
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/settings/Version" "$work/out"
printf '[Regional]\r\nFormatoFechaCorta=dd/mm/yyyy\r\nSeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=1252\r\n[ServicioWeb]\r\nTamanoMaximoJson=1024\r\n' \
  > "$work/settings/Version/Textos.ini"
"$top/db/create-demo" --sqlite "$work/demo.db" --casos >/dev/null
printf '[DEMO]\r\nDriver=SQLite\r\nDatabase=%s\r\n' "$work/demo.db" > "$work/settings/Conexiones.ini"

# A service on 127.0.0.1 that reads each body whole and answers 200; it stops with the script.
python3 - "$work/port" <<'PY' &
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        left = int(self.headers.get("Content-Length", "0"))
        while left > 0:
            left -= len(self.rfile.read(min(left, 1 << 20)))
        self.send_response(200); self.send_header("Content-Length", "0"); self.end_headers()
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write(str(s.server_address[1]))
s.serve_forever()
PY
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
sqlite3 "$work/demo.db" "UPDATE GN_WEBSE SET WES_URLU = 'http://127.0.0.1:$(cat "$work/port")' WHERE COD_EMPR = 1 AND TIP_SERV = 'C'"

# A JSON document of records like the export's, in code page 1252, about size_mb MB.
make_json() {
  python3 - "$1" "$2" <<'PY'
import sys
path, mb = sys.argv[1], int(sys.argv[2])
rec = "{" + ",".join('"CAMPO%d":"Pe\u00f1a %d"' % (i, i) for i in range(1, 35)) + "}"
n = max(1, (mb << 20) // (len(rec) + 3))
with open(path, "w", encoding="cp1252", newline="") as f:
    f.write("[")
    for i in range(n):
        f.write(("," if i else "") + rec + "\r\n")
    f.write("]\r\n")
PY
}

run() {
  /usr/bin/time -f '%M' -o "$work/time.txt" env QUORVAT_DIR="$work/settings" QT_QPA_PLATFORM=offscreen \
    "$bin/quorvat-run" --batch --fecha 31/10/2020 --ruta "$1" --tipo 2 QNmPlimo >"$work/stdout.txt" 2>&1 || true
  grep -qx 'Proceso terminado satisfactoriamente' "$work/stdout.txt" || {
    echo "run-post-json.sh: the post did not end satisfactorily:" >&2; cat "$work/stdout.txt" >&2; exit 1; }
  tail -n 1 "$work/time.txt"
}

make_json "$work/small.json" 1
base_kb=$(run "$work/small.json")
make_json "$work/big.json" "$size_mb"
file_kb=$(( $(stat -c %s "$work/big.json") / 1024 ))
peak_kb=$(run "$work/big.json")
extra=$(awk -v p="$peak_kb" -v b="$base_kb" -v f="$file_kb" 'BEGIN { printf "%.2f", (p - b) / f }')
echo "post of a $((file_kb / 1024)) MB file: peak $((peak_kb / 1024)) MB, host alone $((base_kb / 1024)) MB, ${extra} x the file's size"
if awk -v e="$extra" 'BEGIN { exit !(e > 2.0) }'; then echo "target missed (at most 2 x)"; exit 1; fi
echo "target met"
