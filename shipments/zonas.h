#pragma once

#include "shell/provincias.h"

#include <QString>
#include <QStringList>

namespace data {
class DataSet;
}

// Pieces of the zones window that need no window: the province written from a typed postal
// code (the province list is shell/provincias.h).

// The province of the destination being edited in `Destinos` from the typed postal code, only
// for the country "ES" (`Pais` is the postal-code lookup's). A code of four characters asks
// whether a leading zero is missing and, on yes, stores the corrected code in CPOSTAL.
void EscribirProvincia(data::DataSet& Destinos, const QString& Pais, const QString& Texto);

class TvdDBEditLookup;

// The agency and warehouse lookups of the zones window and its dialogs, limited to the run's
// company group.
void PrepararLookupAgenciaZona(TvdDBEditLookup& Lookup);
void PrepararLookupAlmacenZona(TvdDBEditLookup& Lookup);

// An agency chosen (the lookup's result row) while a zone is inserted: the pending origin row,
// the zone and the new-zone template take it, and TarifaPorPalet its pallet flag; while a zone
// is edited only the tonne threshold changes.
void AplicarAgenciaZona(data::DataSet& Elegida);
// A warehouse chosen while a zone is inserted: the pending origin row, the zone's postal code
// and the template. One without postal code is refused with a message; false then.
bool AplicarAlmacenZona(data::DataSet& Elegido);

class QLabel;
class QWidget;
class TvdDBEdit;
namespace data {
class DataSource;
}

// The bound controls of the zones window and its dialogs: an edit (read-only ones take no
// focus) and a code lookup 80 pixels wide, each with its caption label.
TvdDBEdit* EditZona(QWidget* Padre, const char* Nombre, data::DataSource* Fuente, const char* Campo,
                    QLabel* Titulo, bool SoloLectura);
TvdDBEditLookup* LookupZona(QWidget* Padre, const char* Nombre, data::DataSource* Fuente,
                            const char* Campo, QLabel* Titulo);
