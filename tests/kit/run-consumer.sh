#!/usr/bin/env bash
# Installs the build into a temporary prefix, configures and builds tests/kit/consumer
# against it with find_package(Quorvat), and runs the consumer on SQLite and, when the
# test run has a cluster (QUORVAT_TEST_PG), on PostgreSQL; in between, the installed
# quorvat-run drives the consumer's plug-in in batch mode through the steps it publishes.
set -euo pipefail
build=$1
src=$2
flags=${3:-}  # compiler and linker flags the kit was built with (a sanitized build)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }
cmake -S "$src/tests/kit/consumer" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
      -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
      >"$tmp/configure.log" || { cat "$tmp/configure.log"; exit 1; }
cmake --build "$tmp/build" -j2 >"$tmp/build.log" || { cat "$tmp/build.log"; exit 1; }
# Nothing may come from the build tree: the consumer's libraries are the installed ones.
for elf in "$tmp/build/kit-consumer" "$tmp/build/plugins/CKitSaludo.odql"; do
  if ldd "$elf" | grep -F "$build/"; then
    echo "$elf loads libraries from the build tree"; exit 1
  fi
done

export QUORVAT_DIR="$tmp/settings"
mkdir -p "$QUORVAT_DIR/Version"
"$tmp/build/kit-consumer" SQLite "$src/db/sqlite/schema.sql" "$tmp/work-sqlite"

# The plug-in on the database the consumer left behind its alias KIT. expect STATUS OUT
# ERR ARGS...: quorvat-run's status and standard output, and a text its standard error holds.
run=("$tmp/prefix/bin/quorvat-run")
plugins=$tmp/build/plugins
saludo=$tmp/saludo
mkdir -p "$saludo"
expect() {
  local status=$1 out=$2 err=$3 got=0
  shift 3
  "${run[@]}" "$@" >"$tmp/run.out" 2>"$tmp/run.err" || got=$?
  if [ "$got" != "$status" ] || [ "$(cat "$tmp/run.out")" != "$out" ] || { [ -n "$err" ] && ! grep -qF -- "$err" "$tmp/run.err"; }; then
    echo "quorvat-run $*: status $got (expected $status)"; cat "$tmp/run.out" "$tmp/run.err"; exit 1
  fi
}
expect 0 $'Proceso terminado satisfactoriamente\nResumen: 1 saludo escrito' '' \
  --batch --alias KIT --plugins "$plugins" --nombre Ana --carpeta "$saludo" --saludo 1 QKitSaludo
[ "$(cat "$saludo/saludo.txt")" = "Buenos días, Ana" ] || { echo "saludo.txt: $(cat "$saludo/saludo.txt")"; exit 1; }
expect 2 'Por favor asigne un nombre' '' --batch --alias KIT --plugins "$plugins" --carpeta "$saludo" QKitSaludo
expect 3 '' "Invalid value '2' for --saludo (expected an integer from 0 to 1)" \
  --batch --alias KIT --plugins "$plugins" --saludo 2 QKitSaludo
# Another plug-in's steps are not this one's.
expect 3 '' "Unknown option '--tipo'" --batch --alias KIT --plugins "$plugins" --tipo 0 QKitSaludo
"${run[@]}" --help --plugins "$plugins" QKitSaludo >"$tmp/help.out"
grep -q -- '^  --saludo 0|1  ' "$tmp/help.out" || { echo "--help names no --saludo"; cat "$tmp/help.out"; exit 1; }
if [ -n "${QUORVAT_TEST_PG:-}" ]; then
  "$tmp/build/kit-consumer" PG "$src/db/postgresql/schema.sql" "$tmp/work-pg"
elif [ "${QUORVAT_REQUIRE_PG:-}" = 1 ]; then
  echo "QUORVAT_REQUIRE_PG=1 but QUORVAT_TEST_PG is not set"; exit 1
else
  echo "PostgreSQL part skipped: no QUORVAT_TEST_PG"
fi
