#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test offscreen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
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
"$build/bench/bench_escapes" --smoke
ctest --output-on-failure -j "$(nproc)" "$@"
