#!/usr/bin/env bash
# Configures and builds the project in build/ (Ninja, RelWithDebInfo unless BUILD_TYPE is set).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
launcher=()
options=()
# SANITIZE=1: the sanitizer build (scripts/test.sh --sanitize gives it a folder of its own)
if [ "${SANITIZE:-0}" = 1 ]; then options=(-DRUVALO_SANITIZE=ON); fi
# ccache makes rebuilds in other checkouts of the same sources cheap; the build works without it
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
