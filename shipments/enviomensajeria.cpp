/*
 * Hands the ticked shipments of the list to a courier one after the other. DocumentoDeFila decides
 * which document stands for a row; EnviarExpedicionesMarcadas reads the label state, builds the
 * request and collects what LlamarMensajeria returns. The loop moves the list's own cursor.
 */
#include "shipments/enviomensajeria.h"

#include "platform/data/memorydataset.h"
#include "shell/TDatos.h"

DocumentoExpedicion DocumentoDeFila(const data::DataSet& Lista) {
    DocumentoExpedicion D;
    D.IdExpedicion = Lista.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asInteger();
    // AlbaranVenta 512 gives document 512 of kind AV; 0 with ID_CABRMACLIENTE 40 gives document 40
    // of kind RMA.
    const int Albaran = Lista.fieldByName(QStringLiteral("AlbaranVenta")).asInteger();
    if (Albaran != 0) {
        D.IdDocumento = Albaran;
        D.TipoEnvio = QStringLiteral("AV");
    } else {
        D.IdDocumento = Lista.fieldByName(QStringLiteral("ID_CABRMACLIENTE")).asInteger();
        D.TipoEnvio = QStringLiteral("RMA");
    }
    return D;
}

QList<LlamadaEtiqueta> EnviarExpedicionesMarcadas(TDatos& Datos, Mensajeria mensajeria,
                                                  const LlamadasExpediciones& Llamadas) {
    QList<LlamadaEtiqueta> Hechas;
    data::DataSet& Lista = Datos.RxExpediciones;
    if (!Lista.active()) return Hechas;
    // Sorting belongs to the memory table, so a data set of another class would be sent in the
    // order it has.
    if (auto* Tabla = dynamic_cast<data::MemoryDataSet*>(&Lista))
        Tabla->sortOnFields(QStringLiteral("IdAlbaranesVenta_Aux"), true);
    for (Lista.first(); !Lista.eof(); Lista.next()) {
        if (Lista.fieldByName(QStringLiteral("Seleccionar")).asInteger() != 1) continue;
        const DocumentoExpedicion D = DocumentoDeFila(Lista);
        // a return's shipment is not found through a delivery note: read its own row
        EstadoEtiqueta Estado = Llamadas.LeerEstado ? Llamadas.LeerEstado(mensajeria, D)
                                : D.EsAlbaran()
                                    ? Datos.LeerEstadoEtiqueta(mensajeria, D.IdDocumento)
                                    : Datos.LeerEstadoExpedicion(D.IdExpedicion);
        // A state that names no shipment is tied to the row's own, so the courier call has an id
        // to work with.
        if (Estado.IdExpedicion == 0) Estado.IdExpedicion = D.IdExpedicion;
        PeticionMensajeria Peticion;
        Peticion.Llamador = LlamadorMensajeria::VentanaExpediciones;
        Peticion.mensajeria = mensajeria;
        Peticion.IdDocumento = D.IdDocumento;
        Peticion.IdMostrado = D.IdDocumento;
        Peticion.TipoEnvio = D.TipoEnvio;
        Peticion.CerrarAplicacion = false;
        Hechas << LlamarMensajeria(Peticion, Estado, Llamadas.Servicios);
    }
    Lista.first();
    return Hechas;
}
