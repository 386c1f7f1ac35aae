#pragma once

#include <QString>
#include <QStringList>

namespace data {
class DataSet;
}

// The recipient block of a shipment row (Datos->tAlbaranesVenta_Aux or a row with its columns):
// the "Envío a" text typed for the shipment (its ENVIOA), else a client's recipient columns, else
// the supplier's, else none. The label window shows the lines; every label row, of either label
// type, carries them as ENVIOA.
QStringList LineasDestinatario(const data::DataSet& Expedicion);
// The same block built from the recipient columns alone, whatever "Envío a" holds.
QStringList LineasDestinatarioColumnas(const data::DataSet& Expedicion);
// What "Envío a" offers to start from: that block, or, with neither client nor supplier chosen,
// the recipient columns typed by hand in the same lines (none when nothing is typed).
QStringList LineasDestinatarioPropuestas(const data::DataSet& Expedicion);
// The lines joined with CR LF: the label field ENVIOA.
QString EnvioADestinatario(const data::DataSet& Expedicion);
