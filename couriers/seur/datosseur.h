#pragma once

#include "components/TvdIBQuery.h"
#include "couriers/seur/envioseur.h"
#include "couriers/seur/seurvalores.h"

namespace db {
class Database;
class Statement;
class Transaction;
}  // namespace db

// The host-database reads of a SEUR web-service send: the company's saved "01" row and the
// document with its shipment. Read-only queries on the host database and its shared
// transaction.
class TDatosEnvioSEUR {
public:
    TDatosEnvioSEUR(db::Database* BaseDatos, db::Transaction* Transaccion);

    // The saved "01" row (not the row being edited) with the company; empty values when the
    // company has none. Leaves qDatosRemitente open.
    seur::RemitenteSEUR LeerRemitente(int IdEmpresa);
    const seur::RemitenteSEUR& Remitente() const { return Remitente_; }
    // SEUR_IMPRESION_WS of the saved row.
    int ImpresionWS() const { return ImpresionWS_; }

    // A delivery note ("AV") or a customer return with its shipment. A document that the query
    // does not find raises std::runtime_error with a Spanish message.
    seur::DocumentoSEUR LeerDocumento(int IdDocumento, bool EsAlbaran);

    TvdIBQuery qDatosRemitente;
    TvdIBQuery qDatosDestino;
    TvdIBQuery qDatosDestinoRMA;

private:
    seur::RemitenteSEUR Remitente_;
    int ImpresionWS_ = 0;
};
