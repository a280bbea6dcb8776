#!/usr/bin/env bash
# 1,000,000 movement rows opened through a client data set and walked field by field,
# against the sqlite3 shell printing the same query; best of three runs each (the
# machine is shared). Usage: run-walk.sh [ROWS]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QUORVAT_BENCH_BIN:-$top/build-bench/stage/bin}
rows=${1:-1000000}
work=$(mktemp -d /tmp/quorvat-walk.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$bin/data_walk" gen "$work/walk.db" "$rows"
sqlite3 "$work/walk.db" "SELECT * FROM MOV" >/dev/null   # warm the page cache
ms() { local s; s=$(date +%s%N); "$@" >/dev/null; echo $(( ($(date +%s%N) - s) / 1000000 )); }
best() { local b=0 t; for _ in 1 2 3; do t=$(ms "$@"); if [ "$b" -eq 0 ] || [ "$t" -lt "$b" ]; then b=$t; fi; done; echo "$b"; }
shell_ms=$(best sqlite3 "$work/walk.db" "SELECT * FROM MOV")
ours_ms=$(best "$bin/data_walk" walk "$work/walk.db")
echo "rows $rows: sqlite3 shell ${shell_ms} ms; data_walk ${ours_ms} ms"
"$bin/data_walk" walk "$work/walk.db"
awk -v a="$ours_ms" -v b="$shell_ms" 'BEGIN { printf "ratio %.2f (target <= 2.0)\n", a / b }'
if awk -v a="$ours_ms" -v b="$shell_ms" 'BEGIN { exit !(a / b > 2.0) }'; then
  echo "target missed"
  exit 1
fi
echo "target met"
