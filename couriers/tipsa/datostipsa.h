#pragma once

#include "couriers/tipsa/tipsavalores.h"

#include <QString>

class TDatos;
namespace data {
class DataSet;
}

// The host-database reads of a TIPSA call, through the data module's TIPSA queries
// (qEnvioAlbaranTIPSA, qEnvioRMATIPSA, qEnvioAlbaranNAlbaranTIPSA), and the settings row's values.
namespace tipsa {

// A delivery note ("AV") or a customer return with its shipment. A document the query does not
// find raises std::runtime_error with a Spanish message: nothing is sent.
DocumentoTIPSA LeerDocumentoTIPSA(TDatos& Datos, int IdDocumento, bool EsAlbaran);

// Whether the delivery note whose shipment carries `Numero` is a drop-shipping one; false when
// no note carries it (a return, or a number the program does not know).
bool DropShippingDeNumero(TDatos& Datos, const QString& Numero);

// The accounts, default service and test flag of the settings row as it stands (edited or not).
AjustesTIPSA AjustesDeFila(const data::DataSet& Fila);

}  // namespace tipsa
