#!/usr/bin/env bash
# Installs express into DIR/node_modules (once) for the tests' standard JSON service. Not
# fatal: without node, npm or the registry the build goes on, and the test that needs the
# service fails saying how to get it.
dir=$1
[ -f "$dir/node_modules/express/package.json" ] && exit 0
if ! command -v npm >/dev/null; then
  echo "express: npm is not installed (scripts/bootstrap installs it); the express test will fail" >&2
  exit 0
fi
mkdir -p "$dir"
if ! npm install --prefix "$dir" --no-audit --no-fund --silent express@4 >"$dir/npm.log" 2>&1; then
  echo "express: npm install failed (see $dir/npm.log); the express test will fail" >&2
fi
exit 0
