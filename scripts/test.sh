#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test offscreen.
# --sanitize: the same under AddressSanitizer and UndefinedBehaviorSanitizer, in a Debug build
# of its own (build-sanitize, or BUILD_DIR); any report fails the test that made it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = "--sanitize" ]; then
  shift
  export SANITIZE=1 BUILD_TYPE=Debug BUILD_DIR="${BUILD_DIR:-$root/build-sanitize}"
  supp="$root/scripts/sanitize.supp"
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
  # use_tls=0: this LeakSanitizer crashes reading the thread-local block of a library unloaded
  # again (the ODBC drivers); what only thread-local storage holds is then suppressed by library
  export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0:use_tls=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
fi
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# a quick smoke run of the benchmarks first: they must run, their figures are not judged here
"$build/bench/bench_fetch" --smoke
"$build/bench/bench_busqueda" --smoke
"$build/bench/bench_etiquetas" --smoke
"$build/bench/bench_expediciones" --smoke
"$build/bench/bench_buscardocumentos" --smoke
"$build/bench/bench_tarifas" --smoke
"$build/bench/bench_etiquetamrw" --smoke
"$build/bench/bench_envioseur" --smoke
"$build/bench/bench_enviotipsa" --smoke
"$build/bench/bench_enviocorreosexpress" --smoke
"$build/bench/bench_escapes" --smoke
"$build/bench/bench_listados" --smoke
"$build/bench/bench_envioseurfichero" --smoke
"$build/bench/bench_facturacion" --smoke
"$build/bench/bench_zonas" --smoke
"$build/bench/bench_excel" --smoke
status=0
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
# a test that skipped as a whole (a service it starts could not run here) says why
grep -h "^SKIP .*::initTestCase()" Testing/Temporary/LastTest.log 2>/dev/null | sort -u || true
exit "$status"
