#!/usr/bin/env bash
# Builds the two Debian packages from this build (scripts/package --from), unpacks them with
# dpkg-deb -x into a temporary root and uses them from there alone: quorvat-run --version,
# a batch export against a new SQLite database made with the packaged schema and demo
# files, and the kit's consumer built against the unpacked quorvat-dev.
#
# Nothing of the build or the source tree may be used: every program runs under env -i
# with only what is named here (PATH=/usr/bin:/bin, a settings folder and HOME in the
# temporary folder; the plug-in folder is the installation's default), every unpacked ELF
# file has a RUNPATH relative to itself only, ldd finds each of the product's libraries in
# the unpacked root, and no packaged file names the build or source tree.
set -euo pipefail
build=$(cd "$1" && pwd -P)
src=$(cd "$2" && pwd -P)
version=$3
tmp=$(mktemp -d)
tmp=$(cd "$tmp" && pwd -P)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

"$src/scripts/package" --from "$build" --out "$tmp/debs" >"$tmp/package.log" 2>&1 \
  || { cat "$tmp/package.log"; fail "scripts/package failed"; }
cat "$tmp/package.log"   # lintian's warnings, for the log
root=$tmp/root
dpkg-deb -x "$tmp/debs/quorvat_${version}_amd64.deb" "$root"
dpkg-deb -x "$tmp/debs/quorvat-dev_${version}_amd64.deb" "$root"
[ "$(dpkg-deb -f "$tmp/debs/quorvat-dev_${version}_amd64.deb" Depends)" = "quorvat (= $version), qt6-base-dev, nlohmann-json3-dev" ] \
  || fail "quorvat-dev does not depend on quorvat $version"
# Run-time dependencies are computed from the binaries: the libraries they link are there.
depends=$(dpkg-deb -f "$tmp/debs/quorvat_${version}_amd64.deb" Depends)
for lib in libc6 libqt6core6 libqt6widgets6 libsqlite3-0 libpq5 libcurl4; do
  [[ ", $depends" == *", $lib "* ]] || fail "quorvat does not depend on $lib: $depends"
done

# The manual page reads without a warning from man.
page=$root/usr/share/man/man1/quorvat-run.1.gz
warnings=$(zcat "$page" | env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l - 2>&1 >"$tmp/man.txt")
[ -z "$warnings" ] || fail "man warns about quorvat-run(1): $warnings"
grep -q -- '--verificar' "$tmp/man.txt" || fail "quorvat-run(1) does not render"

if grep -rlF -e "$build" -e "$src" "$root"; then fail "the files above name the build or source tree"; fi

# $1: an ELF file whose libraries of the product must come from the unpacked root; its
# RUNPATH must be relative to itself unless $2 is any-runpath (a program built here, which
# CMake points at the unpacked kit).
check_elf() {
  local f=$1 runpath part
  ! readelf -d "$f" | grep -q '(RPATH)' || fail "$f has an RPATH"
  runpath=$(readelf -d "$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  if [ "${2:-}" != any-runpath ]; then
    IFS=: read -ra parts <<<"$runpath"
    for part in "${parts[@]}"; do
      [[ $part == '$ORIGIN'* ]] || fail "$f: RUNPATH $runpath is not relative to the file"
    done
  fi
  env -i PATH=/usr/bin:/bin ldd "$f" >"$tmp/ldd" || fail "ldd $f failed"
  ! grep -q 'not found' "$tmp/ldd" || { cat "$tmp/ldd"; fail "$f: a library is not found"; }
  ! grep -qF -e "$build" -e "$src" "$tmp/ldd" || { cat "$tmp/ldd"; fail "$f loads from the build or source tree"; }
  while read -r name _ path _; do
    case "$name" in
      libQv*|libOQ*) [[ $(realpath -e "$path") == "$root/usr/lib/quorvat/"* ]] || fail "$f: $name comes from $path" ;;
    esac
  done <"$tmp/ldd"
}
elves=0
while IFS= read -r -d '' f; do
  if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    check_elf "$f"
    elves=$((elves + 1))
  fi
done < <(find "$root" -type f -print0)
[ "$elves" -ge 11 ] || fail "only $elves ELF files unpacked"

clean=(env -i PATH=/usr/bin:/bin HOME="$tmp/home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
       QUORVAT_DIR="$tmp/settings")
mkdir -p "$tmp/home" "$tmp/settings/Version" "$tmp/out"
run=$root/usr/bin/quorvat-run

line=$("${clean[@]}" "$run" --version)
re="^quorvat-run ${version//./\\.}( \\(commit [0-9a-f]{12}(-dirty)?\\))?\$"
[[ $line =~ $re ]] || fail "--version printed: $line (expected $re)"

# A new database from the packaged schema and the packaged test cases, and the export of
# their date: the very file the build's own end-to-end tests expect, byte for byte. Its two
# movements of no nature and its three amounts the file does not carry exactly are written
# and are the run's errors (status 1), nothing else.
"${clean[@]}" "$root/usr/share/quorvat/create-demo" --sqlite "$tmp/payroll.sqlite" --casos >/dev/null
printf '[DEMO]\r\nDriver=SQLite\r\nDatabase=%s\r\n' "$tmp/payroll.sqlite" >"$tmp/settings/Conexiones.ini"
printf '[Regional]\r\nFormatoFechaCorta=dd/mm/yyyy\r\nSeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=1252\r\n' \
  >"$tmp/settings/Version/Textos.ini"
status=0
"${clean[@]}" "$run" --batch --alias DEMO --empresa 1 --fecha 31/10/2020 --ruta "$tmp/out/" --tipo 0 QNmPlimo \
  >"$tmp/run.out" 2>"$tmp/run.err" || status=$?
[ "$status" -eq 1 ] || { cat "$tmp/run.out" "$tmp/run.err"; fail "the batch export ended with status $status"; }
grep -qx 'Proceso terminado con errores' "$tmp/run.out" || { cat "$tmp/run.out"; fail "no final message"; }
[ "$(grep -c 'no es débito (D) ni crédito (C)' "$tmp/run.err")" -eq 2 ] && [ "$(grep -c 'se escribe como' "$tmp/run.err")" -eq 3 ] \
  && [ "$(wc -l <"$tmp/run.err")" -eq 5 ] \
  || { cat "$tmp/run.err"; fail "the errors are not the two movements of no nature and the three inexact amounts"; }
flat=ArchivoPlano_QNmPlimo_31102020.txt
cmp "$tmp/out/$flat" "$src/tests/e2e/expected/point/$flat" || fail "the exported file differs from the expected one"
grep -q "\"version\": \"$version\"" "$tmp/out/$flat.manifest.json" || fail "the manifest does not name version $version"
"${clean[@]}" "$run" --verificar "$tmp/out/$flat.manifest.json" >"$tmp/verify.out" \
  || { cat "$tmp/verify.out"; fail "--verificar failed"; }

# The kit: a program of another tree builds against the unpacked quorvat-dev alone.
"${clean[@]}" cmake -S "$src/tests/kit/consumer" -B "$tmp/consumer" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$root/usr" >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; fail "configuring the consumer failed"; }
grep -qx "Quorvat_DIR:PATH=$root/usr/lib/cmake/Quorvat" "$tmp/consumer/CMakeCache.txt" \
  || { grep Quorvat_DIR "$tmp/consumer/CMakeCache.txt"; fail "the consumer found another kit"; }
"${clean[@]}" cmake --build "$tmp/consumer" -j2 >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; fail "building the consumer failed"; }
check_elf "$tmp/consumer/kit-consumer" any-runpath
"${clean[@]}" "$tmp/consumer/kit-consumer" SQLite "$root/usr/share/quorvat/sqlite/schema.sql" "$tmp/work-sqlite"
echo "package test: both packages unpacked and used from $root alone"
