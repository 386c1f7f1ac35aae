#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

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

// Runs `accion` with the dynamic loader tracing the libraries opened by each process it starts
// (LD_DEBUG=libs, one file a process), and returns the traces of them all together.
QByteArray TrazaDelCargador(const std::function<void()>& accion);

// A headless run watched while it goes: the main window does not close itself, so the test
// sees whether the program ends on its own, and ends it when it stays open. Freed while
// running, the program is killed.
class ProgramaEnMarcha {
public:
    ProgramaEnMarcha(const QStringList& argumentos, const QStringList& respuestas,
                     const QString& carpetaAplicacion);
    ~ProgramaEnMarcha();
    ProgramaEnMarcha(const ProgramaEnMarcha&) = delete;
    ProgramaEnMarcha& operator=(const ProgramaEnMarcha&) = delete;

    // Waits for a line of standard error that starts with `prefijo` and returns it; empty when
    // the program ends first or nothing comes within `esperaMs`.
    QString esperarLinea(const QString& prefijo, int esperaMs = 60000);
    bool enMarcha() const;
    // True when the program is still running `esperaMs` from now. A program that ends on its
    // own after what the test waited for does so at once; this bounded look catches it where
    // enMarcha() alone would race with its shutdown.
    bool sigueEnMarchaTras(int esperaMs);
    // Waits for the program to end by itself.
    Ejecucion esperarFin(int esperaMs = 60000);
    // Ends a program that is still running (killed: not a normal end) and returns the run.
    Ejecucion terminar();

private:
    void leer();
    Ejecucion resultado();

    QTemporaryDir dir_;
    QProcess proceso_;
    QByteArray pendiente_;
    QStringList lineas_;
    qsizetype vistas_ = 0;
};

}  // namespace testsupport
