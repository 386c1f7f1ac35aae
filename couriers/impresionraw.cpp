/*
 * Sends labels to a named printer as one raw job, either as ready bytes or as text whose escapes
 * are decoded first. The text path ends in the byte path, so a PrintError becomes false plus an
 * optional reason in both.
 */
#include "couriers/impresionraw.h"

#include "platform/print/escapes.h"
#include "platform/print/printing.h"

namespace {

bool Fallo(QString* Motivo, const QString& Texto) {
    if (Motivo) *Motivo = Texto;
    return false;
}

}  // namespace

bool ImprimirBytesRAW(const QString& Impresora, const QByteArray& Bytes, QString* Motivo,
                      const QString& Trabajo) {
    // An empty name would fall back to the current printer: the caller names the one it means.
    if (Impresora.isEmpty())
        return Fallo(Motivo, QStringLiteral("No se ha indicado la impresora."));
    try {
        print::sendJob(Impresora, Trabajo, Bytes, print::DataType::Raw);
    } catch (const print::PrintError& Error) {
        return Fallo(Motivo, Error.message());
    }
    return true;
}

bool ImprimirFicheroRAW(const QString& Impresora, const QString& Texto, QString* Motivo) {
    QByteArray Bytes;
    const bool Completo = print::decodeEscapes(Texto, Bytes);
    // Bytes decoded before a bad escape are still sent. A print failure returns first, so its
    // reason is reported instead of the escape's.
    if (!ImprimirBytesRAW(Impresora, Bytes, Motivo)) return false;
    if (!Completo)
        return Fallo(Motivo,
                     QStringLiteral("La etiqueta tiene una secuencia de escape incorrecta: se ha "
                                    "impreso solo lo anterior."));
    return true;
}
