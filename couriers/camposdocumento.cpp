/*
 * Opens a document's query and turns an empty result into an exception, so a caller that gets past
 * it has a row to read.
 */
#include "couriers/camposdocumento.h"

#include "platform/data/sqldataset.h"

#include <stdexcept>

namespace mensajeria {

void AbrirDocumento(data::SqlDataSet& Q, const QString& Parametro, int IdDocumento, bool EsAlbaran,
                    const QString& Mensajeria) {
    Q.close();
    Q.setParam(Parametro, IdDocumento);
    Q.open();
    if (!Q.isEmpty()) return;
    Q.close();
    const QString Mensaje = EsAlbaran
                                ? QStringLiteral(
                                      "No se encuentra el albarán %1 con su expedición: no se ha "
                                      "enviado nada a %2.")
                                : QStringLiteral(
                                      "No se encuentra la devolución %1 con su expedición: no se "
                                      "ha enviado nada a %2.");
    // Both values are filled in by one call, so a percent mark inside the courier's name is not
    // taken for a placeholder.
    throw std::runtime_error(Mensaje.arg(QString::number(IdDocumento), Mensajeria).toStdString());
}

}  // namespace mensajeria
