#!/usr/bin/env python3
"""Fails when a source file includes a header of a folder above its own.

The folders, bottom first: platform, components, shell, couriers, shipments, output; program/
sits on top of them all. A file may include headers of its own folder and of those below it.

    check-layers.py ROOT       checks the tree at ROOT
    check-layers.py --self     checks the checker on small trees made in a temporary folder
"""

import os
import re
import sys
import tempfile

CAPAS = ["platform", "components", "shell", "couriers", "shipments", "output", "program"]
RANGO = {nombre: i for i, nombre in enumerate(CAPAS)}
# what no layer may include, whatever its place
FUERA = {"tests", "bench"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
FUENTES = (".cpp", ".h", ".hpp", ".cc")


def carpeta(raiz, ruta):
    """The top folder of a path inside raiz, or None outside it."""
    relativa = os.path.relpath(ruta, raiz)
    if relativa.startswith(".."):
        return None
    return relativa.split(os.sep)[0]


def destino(raiz, fichero, nombre):
    """The top folder a written include names: beside the file first, then from the root, as the
    compiler looks for it; None for a header from outside the project."""
    for base in (os.path.dirname(fichero), raiz):
        ruta = os.path.normpath(os.path.join(base, nombre))
        if os.path.exists(ruta):
            return carpeta(raiz, ruta)
    # a header that does not exist (yet): its first component, when it names a folder of ours
    primero = os.path.normpath(nombre).split(os.sep)[0]
    if primero in RANGO or primero in FUERA:
        return primero
    return None


def faltas(raiz):
    raiz = os.path.abspath(raiz)
    encontradas = []
    for capa in CAPAS:
        base = os.path.join(raiz, capa)
        for dirpath, _, ficheros in os.walk(base):
            for f in sorted(ficheros):
                if not f.endswith(FUENTES):
                    continue
                fichero = os.path.join(dirpath, f)
                with open(fichero, encoding="utf-8", errors="replace") as texto:
                    for numero, linea in enumerate(texto, 1):
                        m = INCLUDE.match(linea)
                        if not m:
                            continue
                        otra = destino(raiz, fichero, m.group(1))
                        if otra is None or otra == capa:
                            continue
                        if otra in FUERA or RANGO.get(otra, -1) > RANGO[capa]:
                            encontradas.append("%s:%d: %s/ includes \"%s\", of %s/ above it" % (
                                os.path.relpath(fichero, raiz), numero, capa, m.group(1), otra))
    return encontradas


def comprobar_comprobador():
    """Each planted upward include is found, and a tree that only includes downward passes."""
    casos = [
        # (file, its text, faults expected)
        ("platform/db/a.h", '#include "components/b.h"\n', 1),
        ("components/b.h", '#include "shell/c.h"\n', 1),
        ("shell/c.h", '#include "platform/db/a.h"\n#include "shell/d.h"\n', 0),
        ("shell/d.h", '#include <QString>\n#include "couriers/e.h"\n', 1),
        ("couriers/e.h", '#include "shell/c.h"\n#include "shipments/f.h"\n', 1),
        ("shipments/f.h", '#include "couriers/e.h"\n  #  include "output/g.h"\n', 1),
        ("shipments/h.cpp", '#include "../output/g.h"\n', 1),
        ("output/g.h", '#include "shipments/f.h"\n#include "couriers/e.h"\n', 0),
        ("output/i.cpp", '#include "program/k.h"\n', 1),
        ("shell/j.cpp", '#include "tests/support/x.h"\n', 1),
        ("program/k.h", '#include "output/g.h"\n#include "platform/db/a.h"\n', 0),
    ]
    fallos = []
    with tempfile.TemporaryDirectory() as raiz:
        for nombre, texto, _ in casos:
            ruta = os.path.join(raiz, nombre)
            os.makedirs(os.path.dirname(ruta), exist_ok=True)
            with open(ruta, "w", encoding="utf-8") as f:
                f.write(texto)
        halladas = faltas(raiz)
        for nombre, _, esperadas in casos:
            propias = [h for h in halladas if h.startswith(nombre + ":")]
            if len(propias) != esperadas:
                fallos.append("%s: %d faults found, %d expected: %s" % (
                    nombre, len(propias), esperadas, propias))
    # the same tree with the planted includes taken out passes
    with tempfile.TemporaryDirectory() as raiz:
        for nombre, texto, esperadas in casos:
            if esperadas:
                continue
            ruta = os.path.join(raiz, nombre)
            os.makedirs(os.path.dirname(ruta), exist_ok=True)
            with open(ruta, "w", encoding="utf-8") as f:
                f.write(texto)
        if faltas(raiz):
            fallos.append("a tree that only includes downward: %s" % faltas(raiz))
    return fallos


def main(argumentos):
    if argumentos == ["--self"]:
        fallos = comprobar_comprobador()
        for f in fallos:
            print(f)
        return 1 if fallos else 0
    if len(argumentos) != 1:
        print(__doc__)
        return 2
    encontradas = faltas(argumentos[0])
    for f in encontradas:
        print(f)
    if encontradas:
        print("%d includes of a folder above their own" % len(encontradas))
        return 1
    print("no include of a folder above its own")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
