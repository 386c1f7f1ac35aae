#pragma once

#include <QDate>
#include <QString>

class TDatos;

// What the confirmation dialog gives for the ticked shipments.
struct DatosConfirmacion {
    QDate FechaEnvio;
    QString Conductor;
    QString Matricula;
    QString Notas;
};

// Confirms every ticked row of the shipment list: its shipment gets status 1, the send data
// and the row's SEUR columns; a return (once, however many of its rows are ticked) also gets
// the send date on its header, its solved lines sent to the client and its history rows.
// Returns not in state "C" or without a return number are skipped. Afterwards the list is
// emptied. A failing statement propagates, the rows before it stay written and the list keeps
// its rows. Returns how many list rows were confirmed (a return once).
int ConfirmarExpedicionesMarcadas(TDatos& Datos, const DatosConfirmacion& Confirmacion);
