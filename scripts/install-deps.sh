#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Does nothing when all of them are already there; runs apt-get update only when one is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache lld
  qt6-base-dev qt6-translations-l10n
  # the font configuration read ahead at start
  libfontconfig-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libcurl4-openssl-dev zlib1g-dev
  nlohmann-json3-dev
  libzint-dev
  libxlsxwriter-dev
  libcups2-dev
  # opened by soname at their first use, not linked: the runtime libraries themselves
  libzint2.11 libxlsxwriter4 libcups2 libodbc2
  cups-daemon cups-client cups-core-drivers
  unixodbc-dev odbc-mdbtools libsqliteodbc
  libcpp-httplib-dev libssl-dev
  poppler-utils zbar-tools
  # the faces the program carries for Arial, Times New Roman and Courier New (compiled in)
  fonts-liberation2
  python3-openpyxl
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

# The Firebird server package starts and enables a system service of its own. The tests start
# a private server when they need one, so ours is kept from starting while the package installs
# (a policy-rc.d of our own, only where the machine has none) and disabled afterwards.
propia_policy=""
if [[ " ${missing[*]} " == *" firebird3.0-server "* ]] && [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod 755 /usr/sbin/policy-rc.d
  propia_policy=1
fi
estado=0
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}" || estado=$?
if [ -n "$propia_policy" ]; then $SUDO rm -f /usr/sbin/policy-rc.d; fi
if [[ " ${missing[*]} " == *" firebird3.0-server "* ]]; then
  if [ -d /run/systemd/system ]; then
    $SUDO systemctl stop firebird3.0.service >/dev/null 2>&1 || true
  else
    $SUDO service firebird3.0 stop >/dev/null 2>&1 || true
  fi
  # systemctl disables also where systemd is not running; update-rc.d for the SysV links
  $SUDO systemctl disable firebird3.0.service >/dev/null 2>&1 || true
  $SUDO update-rc.d firebird3.0 disable >/dev/null 2>&1 || true
fi
exit "$estado"
