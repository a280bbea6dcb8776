#!/usr/bin/env bash
# Checks the demo database end to end: the committed demo files are what the generator
# writes, db/create-demo builds a SQLite database on which the system's statements return
# the expected rows, it refuses to overwrite and leaves nothing behind on failure, and the
# stored values keep the forms the data layer relies on. When QUORVAT_TEST_PG names a
# PostgreSQL server, the same is done there (in a private schema) and both schemas must
# have the same columns; with QUORVAT_REQUIRE_PG=1 a missing server is a failure.
# Exit status 0 when every check passes.
set -uo pipefail

db=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qv-check-demo.XXXXXX")
pgschema=""
failures=0

cleanup() {
  if [ -n "$pgschema" ]; then
    psql -X -q -d "$QUORVAT_TEST_PG" -c "DROP SCHEMA IF EXISTS $pgschema CASCADE" \
      >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

pass() { echo "ok   - $1"; }
fail() { echo "FAIL - $1" >&2; failures=$((failures + 1)); }
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

sq() { sqlite3 -batch -bail -list "$demo" "$@"; }
quiet() { "$@" >/dev/null; }

# --- the committed output is current -----------------------------------------------------
if command -v python3 >/dev/null; then
  if python3 "$db/demo/generate.py" --out "$tmp/gen" >/dev/null; then
    stale=""
    for f in demo.sql casos.sql logo-sqlite.sql logo-postgresql.sql expected-counts.txt coverage.md; do
      cmp -s "$tmp/gen/$f" "$db/demo/$f" || stale="$stale $f"
    done
    check "committed demo files match generate.py (stale:${stale:- none})" test -z "$stale"
  else
    fail "generate.py runs"
  fi
else
  echo "skip - python3 not installed: generator output not compared"
fi

# --- SQLite ------------------------------------------------------------------------------
demo="$tmp/demo.db"
check "create-demo --sqlite builds a new database" quiet "$db/create-demo" --sqlite "$demo" --casos

# The demo itself is a payroll as a firm posts it: every employee's debits equal the credits.
payroll="$tmp/payroll.db"
if "$db/create-demo" --sqlite "$payroll" >/dev/null; then
  got=$(sqlite3 -batch "$payroll" "SELECT COUNT(*) FROM (SELECT COD_EMPL FROM NM_DNCMO
            WHERE FEC_PROC = '2020-10-31 00:00:00' GROUP BY COD_EMPL
            HAVING SUM(CASE NAT_TRAN WHEN 'D' THEN VAL_TRAN ELSE -VAL_TRAN END) <> 0);
          SELECT COUNT(*) FROM NM_DNCMO; SELECT COUNT(*) FROM NM_NCMOV;" | paste -sd' ')
  check "the demo payroll balances per employee and has a ledger row per movement ($got)" \
    test "$got" = "0 1001 1001"
else
  fail "create-demo --sqlite builds the demo payroll"
fi

if [ -f "$demo" ]; then
  sq < "$db/tests/statements.sql" > "$tmp/sqlite-counts.txt" 2> "$tmp/sqlite-err.txt"
  if diff "$db/demo/expected-counts.txt" "$tmp/sqlite-counts.txt" > "$tmp/diff.txt" \
     && [ ! -s "$tmp/sqlite-err.txt" ]; then
    pass "SQLite: the system's statements return the expected rows"
  else
    fail "SQLite: the system's statements return the expected rows"
    cat "$tmp/diff.txt" "$tmp/sqlite-err.txt" >&2
  fi

  # The movement query of 31 October 2020 on its own, as the interface sends it.
  n=$(sq "SELECT COUNT(*) FROM (SELECT D.COD_EMPR, D.COD_EMPL, D.NRO_CONT, B.COD_INTE
            FROM NM_DNCMO D, BI_EMPLE B WHERE B.COD_EMPR = D.COD_EMPR
            AND B.COD_EMPL = D.COD_EMPL AND FEC_PROC = '2020-10-31 00:00:00') q;")
  want=$(sed -n 's/^dncmo_20201031|//p' "$db/demo/expected-counts.txt")
  check "SQLite: movement query of 2020-10-31 returns $want rows (got $n)" test "$n" = "$want"

  # Values keep the forms that the rules and the data layer depend on.
  got=$(sq "SELECT typeof(FEC_PROC), FEC_PROC, typeof(VAL_TRAN), typeof(COD_EMPL),
                   typeof(COD_CONC), '[' || CCO_RELA || ']'
            FROM NM_DNCMO WHERE NRO_DOCU = (SELECT MIN(NRO_DOCU) FROM NM_DNCMO
                                            WHERE CCO_RELA = '  D-01');")
  check "SQLite: date-times as text, numbers typed, blanks kept ($got)" \
    test "$got" = "text|2020-10-31 00:00:00|real|real|integer|[  D-01]"
  got=$(sq "SELECT COUNT(*) FROM sqlite_master m, pragma_table_info(m.name) p
            WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%'
              AND p.type NOT IN ('SMALLINT', 'INTEGER', 'DOUBLE PRECISION', 'TEXT',
                                 'DATETIME', 'BLOB')
              AND p.type NOT GLOB 'VARCHAR([0-9]*)';")
  check "SQLite: every declared type is one the data layer maps" test "$got" = 0
  got=$(sq "SELECT length(BMP_REPO), substr(CAST(BMP_REPO AS TEXT), 1, 2) FROM GN_EMPRE
            WHERE COD_EMPR = 1;")
  check "SQLite: company 1 has its bitmap logo ($got)" test "$got" = "6198|BM"
  got=$(sq "SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = 1 AND TIP_SERV = 'C';")
  check "SQLite: the accounting web service points at the local test server" \
    test "$got" = "http://127.0.0.1:8089"
  got=$(sq "INSERT INTO GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD, TXT_ERRO)
            VALUES (1, 1, 'A', 'P', 1, 'x');
            INSERT INTO GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD, TXT_ERRO)
            VALUES (1, 1, 'A', 'P', 1, 'y');
            SELECT group_concat(RMT_ERRO) FROM GN_DLOGE;
            DELETE FROM GN_DLOGE;")
  check "SQLite: GN_DLOGE numbers its rows from 1 ($got)" test "$got" = "1,2"

  # Refusal and replacement.
  cp "$demo" "$tmp/before.db"
  if "$db/create-demo" --sqlite "$demo" >/dev/null 2>"$tmp/err.txt"; then
    fail "create-demo refuses to overwrite an existing file without --force"
  else
    check "create-demo refuses to overwrite an existing file, which stays as it was" \
      cmp -s "$demo" "$tmp/before.db"
  fi
  check "create-demo --force replaces the file" \
    quiet "$db/create-demo" --sqlite "$demo" --force
fi

# A destination it cannot write: an error and no file left behind.
: > "$tmp/plain"
if "$db/create-demo" --sqlite "$tmp/plain/demo.db" >/dev/null 2>&1; then
  fail "create-demo fails for a folder that is a file"
else
  pass "create-demo fails for a folder that is a file"
fi
mkdir "$tmp/out"
cp -r "$db" "$tmp/broken"
echo "INSERT INTO NO_TABLE VALUES (1);" >> "$tmp/broken/demo/demo.sql"
if "$tmp/broken/create-demo" --sqlite "$tmp/out/demo.db" >/dev/null 2>"$tmp/err.txt"; then
  fail "create-demo fails when the data does not load"
else
  left=$(ls -A "$tmp/out")
  check "create-demo fails when the data does not load, names the file, leaves nothing" \
    test -z "$left" -a -n "$(grep 'demo/demo.sql' "$tmp/err.txt")"
fi

# --- PostgreSQL --------------------------------------------------------------------------
if [ -n "${QUORVAT_TEST_PG:-}" ]; then
  pgschema="qv_demo_check_$$"
  export PGOPTIONS="-c search_path=$pgschema"
  pq() { PGCLIENTENCODING=UTF8 psql -X -q -At -F '|' -v ON_ERROR_STOP=1 -d "$QUORVAT_TEST_PG" "$@"; }
  if ! pq -c "CREATE SCHEMA $pgschema" >/dev/null; then
    fail "PostgreSQL: create a private schema"
  elif ! "$db/create-demo" --pg "$QUORVAT_TEST_PG" --casos >/dev/null; then
    fail "create-demo --pg loads the demo"
  else
    pass "create-demo --pg loads the demo"
    pq -f "$db/tests/statements.sql" > "$tmp/pg-counts.txt" 2> "$tmp/pg-err.txt"
    if diff "$db/demo/expected-counts.txt" "$tmp/pg-counts.txt" > "$tmp/diff.txt" \
       && [ ! -s "$tmp/pg-err.txt" ]; then
      pass "PostgreSQL: the system's statements return the expected rows"
    else
      fail "PostgreSQL: the system's statements return the expected rows"
      cat "$tmp/diff.txt" "$tmp/pg-err.txt" >&2
    fi

    # Same tables, columns, types and nullability as the SQLite schema.
    pq -c "SELECT table_name || '.' || column_name || ' ' ||
                  CASE data_type WHEN 'character varying'
                         THEN 'varchar(' || character_maximum_length || ')'
                       WHEN 'timestamp without time zone' THEN 'timestamp'
                       ELSE data_type END ||
                  CASE is_nullable WHEN 'NO' THEN ' not null' ELSE '' END
           FROM information_schema.columns WHERE table_schema = '$pgschema'
           ORDER BY 1" > "$tmp/pg-cols.txt"
    sqlite3 -batch "$demo" "SELECT lower(m.name) || '.' || lower(p.name) || ' ' ||
                  CASE p.type WHEN 'DATETIME' THEN 'timestamp' WHEN 'BLOB' THEN 'bytea'
                       ELSE lower(p.type) END ||
                  CASE WHEN p.\"notnull\" OR p.pk > 0 THEN ' not null' ELSE '' END
           FROM sqlite_master m, pragma_table_info(m.name) p
           WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' ORDER BY 1;" \
      > "$tmp/sqlite-cols.txt"
    if diff "$tmp/sqlite-cols.txt" "$tmp/pg-cols.txt" > "$tmp/diff.txt"; then
      pass "both schemas have the same columns ($(wc -l < "$tmp/pg-cols.txt") in all)"
    else
      fail "both schemas have the same columns"
      cat "$tmp/diff.txt" >&2
    fi

    got=$(pq -c "SELECT octet_length(BMP_REPO), encode(substr(BMP_REPO, 1, 2), 'escape'),
                        '[' || CCO_RELA || ']'
                 FROM GN_EMPRE E, NM_DNCMO D WHERE E.COD_EMPR = 1 AND NRO_DOCU = 'M0001'" )
    check "PostgreSQL: logo and texts stored as given ($got)" test "$got" = "6198|BM|[101]"
    # The log append of databases other than SQL Server (CHR needs no help here).
    got=$(pq -c "BEGIN" \
             -c "INSERT INTO GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD, TXT_ERRO)
                 VALUES (1, 9, 'ADMIN', 'QNmPlimo', 1, 'a')" \
             -c " UPDATE GN_DLOGE SET  TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || 'b'  WHERE COD_EMPR = 1    AND RMT_LOGP = 9    AND UPPER(RTRIM(COD_USUA)) = UPPER('ADMIN')    AND UPPER(RTRIM(COD_PROG)) = UPPER('QNMPLIMO')    AND RMT_THRD = 1 " \
             -c "SELECT RMT_ERRO > 0, TXT_ERRO = 'a' || chr(13) || chr(10) || 'b' FROM GN_DLOGE" \
             -c "ROLLBACK")
    # (a sequence does not roll back, so the number need not be 1 here)
    check "PostgreSQL: GN_DLOGE numbers its rows and the append adds a line ($got)" \
      test "$got" = "t|t"
    check "create-demo --pg --force reloads over the demo tables" \
      quiet "$db/create-demo" --pg "$QUORVAT_TEST_PG" --force
    if "$db/create-demo" --pg "$QUORVAT_TEST_PG" >/dev/null 2>&1; then
      fail "create-demo --pg without --force fails on existing tables"
    else
      got=$(pq -c "SELECT COUNT(*) FROM NM_DNCMO")
      check "create-demo --pg without --force fails and changes nothing ($got rows)" \
        test "$got" = "$(sq 'SELECT COUNT(*) FROM NM_DNCMO;')"
    fi
  fi
  unset PGOPTIONS
elif [ "${QUORVAT_REQUIRE_PG:-0}" = 1 ]; then
  fail "QUORVAT_REQUIRE_PG=1 but QUORVAT_TEST_PG is not set"
else
  echo "skip - QUORVAT_TEST_PG not set: PostgreSQL not checked"
fi

if [ "$failures" -gt 0 ]; then
  echo "check-demo: $failures check(s) failed" >&2
  exit 1
fi
echo "check-demo: all checks passed"
