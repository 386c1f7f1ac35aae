#pragma once

#include "fixtures/hostdatabase.h"
#include "platform/print/printing.h"
#include "support/programa.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace testsupport {

// The common Ruvalo.ini of a courier test's application folder: prints to the capture backend
// ("Oficina;Etiquetas", capture folder "Capturas"), connects within 2 s and waits `EsperaMs` for
// an answer.
void AjustesProgramaMensajeria(const QString& CarpetaAplicacion, int EsperaMs = 2000);

// What the tests of a courier's one-shot modes share: the host database with the module's
// schema and the sample documents, a fresh application folder per test with a Ruvalo.ini that
// prints to the capture backend ("Oficina;Etiquetas", capture folder "Capturas") and answers
// within 2 s, and the headless program started on them.
class EntornoProgramaMensajeria {
public:
    EntornoProgramaMensajeria();
    ~EntornoProgramaMensajeria();

    fixtures::HostDatabase& host() { return *host_; }

    // A new, empty application folder with the common Ruvalo.ini and `Subcarpetas`.
    void NuevaCarpeta(const QStringList& Subcarpetas = {});
    QString Carpeta(const QString& Nombre = {}) const;
    // Sets a key of Ruvalo.ini in the application folder.
    void Ajuste(const QString& Seccion, const QString& Clave, const QString& Valor);

    // One statement committed on its own transaction; the first row of a query as a fresh
    // transaction sees it.
    void Ejecutar(const QString& Sql);
    QVariantList Fila(const QString& Sql);

    // The thirteen host arguments of a one-shot mode, `Argumento` in the last place.
    QStringList Argumentos(const QString& Modo, const QString& Argumento) const;

    // Starts the program in that mode on the detached database; Reenganchar() after the run.
    std::unique_ptr<ProgramaEnMarcha> Arrancar(const QString& Modo, const QString& Argumento,
                                               const QStringList& Respuestas = {});
    void Reenganchar();

    QList<print::CapturedJob> Trabajos() const;

private:
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<QTemporaryDir> app_;
};

// A run's standard error as one text.
QString Volcado(const Ejecucion& E);
// A file's bytes; empty when it cannot be read.
QByteArray LeerFichero(const QString& Ruta);

}  // namespace testsupport
