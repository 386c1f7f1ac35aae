#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace data {
class DataSet;
}
class TvdDBGrid;
class TvdIBDataSet;
class TvdIBQuery;

// The list routines of the filter builder, the saved filters and the column choosers. A list
// query keeps its scope in a WHERE line after its first line and its ORDER BY in its last
// line; filter lines go between the two.

// The list query a grid shows, when its dataset is a read-only query; nullptr otherwise.
TvdIBQuery* ConsultaDeRejilla(const TvdDBGrid* Grid);
// The declared origin of a field of a list dataset; empty when it has none or is no query.
QString OrigenDeCampo(const data::DataSet* DataSet, const QString& Campo);
// The origins of the named fields joined by ", "; names without an origin are left out.
QString OrigenesDeCampos(const data::DataSet* DataSet, const QStringList& Campos);

// The WHERE line of a list query: from the second line on, the first line holding "WHERE" at
// its start or between blanks; -1 when there is none.
int LineaWhere(const QStringList& Sql);
// The SQL lines without filter lines: the WHERE line is kept, and every line after it but the
// last goes.
QStringList SqlSinFiltro(const QStringList& Sql);
// The SQL lines with the WHERE block (BloqueWhere) before the last line.
QStringList SqlConFiltro(const QStringList& Sql, const QStringList& Where);

// Closes the list query (controls disabled meanwhile) and takes its filter lines away; sets
// `NombreParametro` to `Valor` when given. Does nothing but for a read-only query.
void QuitarFiltroConsulta(TvdDBGrid* Grid, const QString& NombreParametro, int Valor);
void QuitarFiltroConsulta(TvdIBQuery& Consulta, const QString& NombreParametro, int Valor);
// Puts the WHERE lines into the closed query as one checked block. False, with the SQL as it
// was, when they fail ClausulaWhereValida.
bool InsertarFiltroConsulta(TvdIBQuery& Consulta, const QStringList& Where);

// Rewrites the ORDER line (searched from the last line back to the second) of a read-only query
// or an editable dataset as "ORDER BY <Campo> ASC|DESC;" and opens it again; an empty `Campo`
// shows "Imposible Ordenar por Este Campo".
void OrdenarConsulta(bool Ascendente, const QString& Campo, data::DataSet* DataSet, int Valor,
                     const QString& NombreParametro);
// What the order display shows for a list query: the label of the field the ORDER BY of its last
// line names, and " Ascendente" or " Descendente"; "Información no Disponible" without one.
QString TextoOrdenacion(const data::DataSet* DataSet);

// The filter builder on the grid's active column; see TFormDialogoFiltrar.
void FiltrarRejilla(TvdDBGrid* Grid, const QString& NombreParametro, int Valor, QString& Where,
                    QString& Lineas);

// The column choosers over column entries.
void SeleccionarColumnasVisibles(const QStringList& Lista, TvdDBGrid* Grid);
void SeleccionarOrdenColumnas(const QStringList& Actuales, QStringList& Elegidas, TvdDBGrid* Grid);

// One saved filter as the save dialog leaves it.
struct DatosFiltroGuardado {
    QString Nombre;
    QString NombreQuery;
    QStringList Legibles;
    QStringList Where;
    QStringList Orden;
    QStringList Columnas;
    bool Privado = false;
    bool Defecto = false;
    QString Observaciones;
};
// Inserts (`IdFiltro` < 1) or changes the saved filter row on `Tabla`, with its audit columns
// and CR LF line ends. A failure cancels the insert or edit, so no row ever gets mismatched
// lines, and is shown: database errors through TratarErrorBD (the abort is caught here), others
// as "Error al insertar el Filtro" or "Error al modificar el Filtro". The id written, or 0.
int GrabarFiltroGuardado(TvdIBDataSet& Tabla, const DatosFiltroGuardado& Datos, int IdFiltro,
                         int IdUsuario, const QDateTime& Ahora);
