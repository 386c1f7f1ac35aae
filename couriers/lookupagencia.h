#pragma once

class QLabel;
class TvdDBEditLookup;
namespace data {
class DataSource;
}

// "Vincular Agencia" of the courier settings windows: a lookup over AGENCIASTRANSPORTE (code and
// name listed) bound to the settings row's NOMBRE through `Fuente`, captioned by `Etiqueta`;
// choosing an agency writes its id into ID_AGENCIATRANSPORTE of TDatos::tAgenciasIntegracion,
// putting the row into edit. The window owns the control once it is laid out.
TvdDBEditLookup* CrearLookupAgencia(data::DataSource* Fuente, QLabel* Etiqueta);
