#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded demo host database (once) and starts
# ruvalo on it as the host would. DEMO_DIR chooses the folder (default: demo/ in the project).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
demo="${DEMO_DIR:-$root/demo}"
mkdir -p "$demo/lock"
export FIREBIRD_LOCK="$demo/lock"
export RUVALO_DIR="$demo"
if [ ! -f "$demo/KESTREL.FDB" ]; then
  "$build/tests/fixtures/ruvalo_demo_db" "$demo/KESTREL.FDB"
fi
# The demo's SEUR destinations file is an SQLite file; its printers are the capture folder's.
if [ ! -f "$demo/Ruvalo.ini" ]; then
  printf '[SEUR]\r\nControladorODBC=SQLite3\r\n' > "$demo/Ruvalo.ini"
  printf '[Impresion]\r\nSistema=Captura\r\nImpresoras=Etiquetas;Oficina\r\n' >> "$demo/Ruvalo.ini"
  printf 'ImpresoraPredeterminada=Oficina\r\nCarpetaCaptura=Impresiones\r\n' >> "$demo/Ruvalo.ini"
fi
# MRW's addresses point at a local port nobody serves (a send fails at once with a message,
# nothing leaves the machine); a real installation sets MRW's own. Added to an older demo too.
if ! grep -q '^\[MRW\]' "$demo/Ruvalo.ini"; then
  printf '[MRW]\r\nDireccionProduccion=http://127.0.0.1:9/MRWEnvio.asmx\r\n' >> "$demo/Ruvalo.ini"
  printf 'DireccionPruebas=http://127.0.0.1:9/MRWEnvio.asmx\r\n' >> "$demo/Ruvalo.ini"
  printf 'EspacioNombres=http://mrw.demo.invalid/\r\n' >> "$demo/Ruvalo.ini"
  printf '[HTTP]\r\nConexionMs=3000\r\nEsperaMs=10000\r\n' >> "$demo/Ruvalo.ini"
fi
# SEUR's services too: a local port nobody serves, placed in the existing [SEUR] section.
if ! grep -q '^DireccionEtiquetas=' "$demo/Ruvalo.ini"; then
  sed -i 's|^\[SEUR\]\r\?$|[SEUR]\r\nDireccionEtiquetas=http://127.0.0.1:9/CIT-war/services/ImprimirECBWebService\r\nDireccionManifiesto=http://127.0.0.1:9/CIT-war/services/DetalleBultoPDFWebService\r\nEspacioNombresEtiquetas=http://seur.demo.invalid/ImprimirECBWebService\r\nEspacioNombresManifiesto=http://seur.demo.invalid/DetalleBultoPDFWebService\r|' "$demo/Ruvalo.ini"
fi
# Correos Express likewise: both addresses at the same unserved port.
if ! grep -q '^\[CorreosExpress\]' "$demo/Ruvalo.ini"; then
  printf '[CorreosExpress]\r\n' >> "$demo/Ruvalo.ini"
  printf 'DireccionGrabacion=http://127.0.0.1:9/wspsc/apiRestGrabacionEnviok8s/json/grabacionEnvio\r\n' >> "$demo/Ruvalo.ini"
  printf 'DireccionEtiqueta=http://127.0.0.1:9/wspsc/apiRestEtiquetaTransporte/json/etiquetaTransporte\r\n' >> "$demo/Ruvalo.ini"
fi
# TIPSA's four addresses as well, at the same unserved port.
if ! grep -q '^\[TIPSA\]' "$demo/Ruvalo.ini"; then
  printf '[TIPSA]\r\nEspacioNombres=urn:tipsa.demo.invalid\r\n' >> "$demo/Ruvalo.ini"
  for servicio in Login:LoginWSService Envio:WebServService; do
    for modo in Produccion Pruebas; do
      printf 'Direccion%s%s=http://127.0.0.1:9/SOAP?service=%s\r\n' "${servicio%%:*}" "$modo" \
        "${servicio#*:}" >> "$demo/Ruvalo.ini"
    done
  done
fi
# The courier folders an installation brings (the program itself creates only TIPSA's).
mkdir -p "$demo/SEUR_XML" "$demo/CORREOS_EXPRESS" "$demo/MRW"
# As the host starts it: company, group, database, user id, user, password, reserved, mode,
# document, agency, warehouse, warehouse code. The embedded engine checks no password.
# Extra arguments replace the mode and what follows, e.g. scripts/demo.sh Zonas 0 1 1 01
cd "$demo"
if [ $# -gt 0 ]; then
  exec "$build/ruvalo" 1 1 "$demo/KESTREL.FDB" 1 SYSDBA masterkey 0 "$@"
fi
exec "$build/ruvalo" 1 1 "$demo/KESTREL.FDB" 1 SYSDBA masterkey 0 Principal 0 0 0 ""
