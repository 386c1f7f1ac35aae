#pragma once

#include "shell/llamadamensajeria.h"

#include <QList>
#include <QString>

#include <functional>

class TDatos;
namespace data {
class DataSet;
}

// The shipment window's MRW and Correos Express send buttons without their widgets: every
// ticked shipment of the list, in id order, through the courier caller rule.

// The document a list row is sent with: its delivery note ("AV") when it has one, else its
// customer return header ("RMA", id 0 when the row has neither).
struct DocumentoExpedicion {
    int IdExpedicion = 0;  // IdAlbaranesVenta_Aux
    int IdDocumento = 0;
    QString TipoEnvio;
    bool EsAlbaran() const { return TipoEnvio == QLatin1String("AV"); }
};
DocumentoExpedicion DocumentoDeFila(const data::DataSet& Lista);

// How the loop reads a shipment's state at the courier and calls the courier; empty members
// take the program's (the data module's status queries, the courier window table, the
// already-recorded dialogs).
struct LlamadasExpediciones {
    std::function<EstadoEtiqueta(Mensajeria, const DocumentoExpedicion&)> LeerEstado;
    ServiciosMensajeria Servicios;
};

// Sorts TDatos::RxExpediciones on IdAlbaranesVenta_Aux and hands every ticked row to the
// courier (kind "AV" or "RMA", CerrarAplicacion false), then goes back to the first row. A
// delivery note's state is read through the courier's status query, a return's from its own
// shipment. An error the courier window does not catch stops the loop and reaches the caller;
// the rows after it are not sent. Returns the calls made, in order.
QList<LlamadaEtiqueta> EnviarExpedicionesMarcadas(TDatos& Datos, Mensajeria mensajeria,
                                                  const LlamadasExpediciones& Llamadas = {});
