#pragma once

class QLabel;
class QString;
class TvdDBEditLookup;
namespace data {
class DataSource;
}

// "Vincular Agencia" of the courier settings windows: a lookup over AGENCIASTRANSPORTE (code and
// name listed) bound to the settings row's NOMBRE through `Fuente`, captioned by `Etiqueta`;
// choosing an agency writes its id into ID_AGENCIATRANSPORTE of TDatos::tAgenciasIntegracion,
// putting the row into edit. The window owns the control once it is laid out.
TvdDBEditLookup* CrearLookupAgencia(data::DataSource* Fuente, QLabel* Etiqueta);

// A service or product of the courier windows: a lookup named `Nombre` over the courier
// catalogue's entries of key `Clave` and kind `Tipo` ("P" products, "S" services), code and
// name listed, bound to `Columna` through `Fuente`. The caption and what choosing does are the
// window's.
TvdDBEditLookup* CrearLookupCatalogo(data::DataSource* Fuente, const QString& Nombre,
                                     const QString& Columna, const QString& Clave,
                                     const QString& Tipo);
