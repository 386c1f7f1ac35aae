#pragma once

#include "components/TvdIBQuery.h"
#include "couriers/mrw/enviomrw.h"
#include "couriers/mrw/mrwvalores.h"

#include <QString>

namespace data {
class DataSet;
}
namespace db {
class Database;
class Statement;
class Transaction;
}  // namespace db

// The host-database reads of an MRW send: the company's saved accounts and the document with
// its shipment. Read-only queries on the host database and its shared transaction.
class TDatosMRW {
public:
    TDatosMRW(db::Database* BaseDatos, db::Transaction* Transaccion);

    // The saved "04" row's accounts (not the row being edited). Empty when the company has no
    // row. Leaves qDatosRemitente open.
    void LeerCuentas(int IdEmpresa, mrw::CuentaMRW& Normal, mrw::CuentaMRW& DropShipping);

    // A delivery note ("AV") or a customer return with its shipment. A document that the query
    // does not find raises std::runtime_error with a Spanish message.
    mrw::DocumentoMRW LeerDocumento(int IdDocumento, bool EsAlbaran);

    TvdIBQuery qDatosRemitente;
    TvdIBQuery qDatosDestino;
    TvdIBQuery qDatosDestinoRMA;
};
