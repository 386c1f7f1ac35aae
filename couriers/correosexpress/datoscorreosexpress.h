#pragma once

#include "components/TvdIBQuery.h"
#include "couriers/correosexpress/correosexpressvalores.h"

#include <QString>

namespace db {
class Database;
class Transaction;
}  // namespace db

// The host-database reads of a Correos Express call: the company's saved "02" row with the
// company, and the document with its shipment. Read-only queries on the host database and its
// shared transaction.
class TDatosCorreosExpress {
public:
    TDatosCorreosExpress(db::Database* BaseDatos, db::Transaction* Transaccion);

    // The saved row (not the one being edited) and the company; empty when there is none.
    cex::RemitenteCEX LeerRemitente(int IdEmpresa);

    // A delivery note ("AV") or a customer return with its shipment. A document the query does
    // not find raises std::runtime_error with a Spanish message: nothing is sent for it.
    cex::DocumentoCEX LeerDocumento(int IdDocumento, bool EsAlbaran);

    TvdIBQuery qDatosRemitente;
    TvdIBQuery qDatosDestino;
    TvdIBQuery qDatosDestinoRMA;
};
