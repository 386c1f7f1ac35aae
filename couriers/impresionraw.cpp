#include "couriers/impresionraw.h"

#include "platform/print/escapes.h"
#include "platform/print/printing.h"

bool ImprimirFicheroRAW(const QString& Impresora, const QString& Texto, QString* Motivo) {
    auto Fallo = [Motivo](const QString& Texto) {
        if (Motivo) *Motivo = Texto;
        return false;
    };
    // An empty name would fall back to the current printer: the caller names the one it means.
    if (Impresora.isEmpty()) return Fallo(QStringLiteral("No se ha indicado la impresora."));
    QByteArray Bytes;
    const bool Completo = print::decodeEscapes(Texto, Bytes);
    try {
        print::sendJob(Impresora, QStringLiteral("Etiqueta"), Bytes, print::DataType::Raw);
    } catch (const print::PrintError& Error) {
        return Fallo(Error.message());
    }
    if (!Completo)
        return Fallo(
            QStringLiteral("La etiqueta tiene una secuencia de escape incorrecta: se ha impreso "
                           "solo lo anterior."));
    return true;
}
