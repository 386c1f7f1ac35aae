#pragma once

#include <QProcessEnvironment>
#include <QStringList>

namespace testsupport {

// What one headless run of the real program left.
struct Ejecucion {
    int codigoSalida = -1;
    bool terminoNormalmente = false;
    QStringList lineas;  // standard error, one entry a line
    // the lines that start with `etiqueta` + ' ', without it
    QStringList con(const QString& etiqueta) const;
};

// Runs ruvalo offscreen with `argumentos`, its questions answered by `respuestas` (one a line)
// and the main window closing itself once shown. The embedded engine opens a file from one
// process at a time: detach from the databases the program opens before calling.
Ejecucion EjecutarRuvalo(const QStringList& argumentos, const QStringList& respuestas = {},
                         const QString& carpetaAplicacion = {}, int esperaMs = 60000);

}  // namespace testsupport
