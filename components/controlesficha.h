#pragma once

// The bound controls the record forms build by the dozen, made in one place: each named, bound
// to a field of the form's data source and, when given one, labelled by its caption.

#include <QString>

class QLabel;
class QWidget;
class TvdDBEdit;
class TvdDBEditLookup;
namespace data {
class DataSource;
}

namespace controles {

// An edit of `Campo`. A caption label names it in messages and turns red and bold while it has
// the focus; `Ancho` > 0 fixes its width in pixels.
TvdDBEdit* CrearEdit(QWidget* Padre, const QString& Nombre, data::DataSource* Fuente,
                     const QString& Campo, QLabel* Titulo = nullptr, int Ancho = 0);

// The same edit shown and never typed in: read-only and out of the focus chain, as the names
// beside the codes.
TvdDBEdit* CrearSoloLectura(QWidget* Padre, const QString& Nombre, data::DataSource* Fuente,
                            const QString& Campo, QLabel* Titulo = nullptr, int Ancho = 0);

// A code lookup of `Campo`, labelled as the edit, `Ancho` pixels wide.
TvdDBEditLookup* CrearLookup(QWidget* Padre, const QString& Nombre, data::DataSource* Fuente,
                             const QString& Campo, QLabel* Titulo, int Ancho);

}  // namespace controles
