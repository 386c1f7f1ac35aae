#pragma once

#include "shell/registromensajerias.h"

#include <QDate>
#include <QString>

#include <optional>

// A courier's answer as it is written back to its shipment row (ALBARANESVENTA_AUX): the four
// couriers fill this one shape and EscribirResultadoExpedicion (couriers/comunmensajeria.h)
// turns it into the bound UPDATE, so what each courier writes is decided in one place.
struct ResultadoExpedicion {
    Mensajeria Courier = Mensajeria::MRW;
    int IdAlbaranAux = 0;     // the shipment recorded
    QString NumeroSolicitud;  // INTEGRACION_NALBARAN
    QString NumeroEnvio;      // TRACKLING
    // FECHAENVIO: the courier's day at 00:00 (NULL when it gave no valid day); none, the
    // server's clock at the write
    std::optional<QDate> FechaEnvio;
    // SEUR_TRAZA_ETIQUETA, written by SEUR only; none (NULL) when the label does not fit
    std::optional<QString> Traza;
    // Set: the courier deleted this number instead, and every shipment that carries it goes
    // back to unsent, its numbers cleared
    std::optional<QString> NumeroBorrado;
};
