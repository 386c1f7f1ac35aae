#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Does nothing when all of them are already there; runs apt-get update only when one is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libcurl4-openssl-dev zlib1g-dev
  nlohmann-json3-dev
  libzint-dev
  libxlsxwriter-dev
  libcups2-dev
  unixodbc-dev odbc-mdbtools libsqliteodbc
  libcpp-httplib-dev libssl-dev
  poppler-utils zbar-tools
  xvfb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Instalando paquetes: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
