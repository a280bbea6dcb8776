#!/usr/bin/env bash
# Installs the build into a temporary prefix, configures and builds tests/kit/consumer
# against it with find_package(Quorvat), and runs the consumer on SQLite and, when the
# test run has a cluster (QUORVAT_TEST_PG), on PostgreSQL.
set -euo pipefail
build=$1
src=$2
flags=${3:-}  # compiler and linker flags the kit was built with (a sanitized build)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }
cmake -S "$src/tests/kit/consumer" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
      >"$tmp/configure.log" || { cat "$tmp/configure.log"; exit 1; }
cmake --build "$tmp/build" -j2 >"$tmp/build.log" || { cat "$tmp/build.log"; exit 1; }
# Nothing may come from the build tree: the consumer's libraries are the installed ones.
if ldd "$tmp/build/kit-consumer" | grep -F "$build/"; then
  echo "kit-consumer loads libraries from the build tree"; exit 1
fi

export QUORVAT_DIR="$tmp/settings"
mkdir -p "$QUORVAT_DIR/Version"
"$tmp/build/kit-consumer" SQLite "$src/db/sqlite/schema.sql" "$tmp/work-sqlite"
if [ -n "${QUORVAT_TEST_PG:-}" ]; then
  "$tmp/build/kit-consumer" PG "$src/db/postgresql/schema.sql" "$tmp/work-pg"
elif [ "${QUORVAT_REQUIRE_PG:-}" = 1 ]; then
  echo "QUORVAT_REQUIRE_PG=1 but QUORVAT_TEST_PG is not set"; exit 1
else
  echo "PostgreSQL part skipped: no QUORVAT_TEST_PG"
fi
