#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// The statement surgery of the lookup edit and its search window, as plain functions over the
// statement's lines. One parser serves both: keywords in any case, quoted text, comments and
// parentheses skipped. Typed texts never enter the statement: they go out as parameter values,
// and only program names and integers are written into the text.
namespace busqueda {

// The parameters the search condition binds, in the three forms of the text.
inline constexpr char kParamTexto[] = "VDSCAN_TEXTO";
inline constexpr char kParamMayusculas[] = "VDSCAN_MAYUSCULAS";
inline constexpr char kParamMinusculas[] = "VDSCAN_MINUSCULAS";

using ValoresParametros = QList<QPair<QString, QVariant>>;

// --- parser

// Code column: after "SELECT " (skipping "FIRST n", "SKIP n", DISTINCT and ALL), up to the
// first comma outside parentheses (or the FROM), cut before " AS ". Empty when there is none.
QString columnaCodigo(const QStringList& lineas);
// Where the code column begins in the first line (-1 when the first line has none).
int posicionColumnaCodigo(const QStringList& lineas);

// Name column: the second line cut before " AS ", keeping letters, '_' and '.' and dropping
// blanks up to the first other character (a digit ends it). A statement of one column (its
// second line is the FROM) has the code column as its name column.
QString columnaNombre(const QStringList& lineas);

// The word after the statement's FROM, and the next word as its alias (the table itself when
// the next word is missing or a keyword such as WHERE or JOIN).
struct TablaAlias {
    QString tabla;
    QString alias;
};
TablaAlias tablaYAlias(const QStringList& lineas);

// The select list's plain columns as written ("C.NOMBRE" of "C.NOMBRE AS N"); expressions
// are left out.
QStringList columnasSeleccion(const QStringList& lineas);
// The FROM names one table, joined to nothing.
bool unaSolaTabla(const QStringList& lineas);

// MIN( or MAX( in the column: such a statement gets no search condition.
bool esAgregado(const QString& columna);

// --- lines

// The statement without its ORDER BY and GROUP BY lines: the last line holding "ORDER " and
// the last holding "GROUP " (any case) are taken out, each leaving an empty line.
struct LineasSeparadas {
    QStringList lineas;
    QString orderBy;
    QString groupBy;
};
LineasSeparadas separarOrdenYGrupo(const QStringList& lineas);

// The statement text sent to the engine: the lines joined by CR LF.
QString texto(const QStringList& lineas);

// --- conditions

// "(c LIKE ? OR UPPER(c) LIKE ? OR c LIKE ?)" for each column, the alternatives of all the
// columns joined by OR, over the three parameters. The casts keep a text longer than the
// column from being refused as a truncation.
QString condicionTexto(const QStringList& columnas, int longitud);
// The three values: the text, its upper case and its lower case, with "%" after them (and
// before them too when `contiene`).
ValoresParametros valoresTexto(const QString& texto, bool contiene);

// The statement with `clausulas` added to its WHERE: an existing condition is kept in
// parentheses and the clauses follow it with AND; without one they start with WHERE. The
// clauses go on one line; none leaves the statement as it is.
QStringList anadirCondicion(const QStringList& lineas, const QStringList& clausulas);

// --- the search window

struct PeticionScan {
    QStringList lineas;  // without ORDER BY and GROUP BY
    QString campoCodigo;
    QString campoNombre;  // the name, or the chosen search, column
    QString alias;
    int tipoOrdenacion = 0;  // 0 code starts with, 1 name starts with, 2 name contains
    QString texto;
    bool repetidos = false;
    bool claveEnLista = false;  // the list holds a unique key: no row repeats, no DISTINCT
    bool compras = false;
    bool articulos = false;
    bool verDescatalogados = false;
    bool usarEmpresa = false;
    bool usarGrupoEmpresas = false;
    int grupoEmpresas = 0;
    QString groupBy;
    QString orderBy;
};

struct SentenciaScan {
    QStringList lineas;    // the statement to open
    QStringList sinOrden;  // the same without its ORDER BY, for the count
    ValoresParametros parametros;
};
SentenciaScan construirScan(const PeticionScan& peticion);

// Counts the rows of `sinOrden` as a derived table with `columnas` named columns C1 .. Cn
// (the engine wants them named and unique).
QString sentenciaCuenta(const QStringList& sinOrden, int columnas);

// Going up from the last line to the second, the first line holding "ORDER" becomes
// "ORDER BY " with each of `campos` followed by " ASC" or " DESC", and a final ";". The lines
// are returned unchanged when none holds it.
QStringList ordenarPor(const QStringList& lineas, const QStringList& campos, bool descendente);

// --- the lookup edit

struct PeticionBusqueda {
    QStringList lineas;  // the whole statement
    QString texto;       // as typed; its first double quote is left out of the condition
    bool filtrarEmpresa = false;
    bool filtrarGrupoEmpresas = false;
    int valorGrupoEmpresas = 0;
};
SentenciaScan construirBusqueda(const PeticionBusqueda& peticion);

// The window's width for the summed column widths: six pixels a character, 753 for a short
// list with the tariff group shown, otherwise 450 to 1000; never under 600.
int anchoVentana(int sumaAnchos, bool grupoTarifaVisible);
// What one column line ("CAMPO@ANCHO@TITULO") adds to that sum: its width when it is at least
// the title's length plus one, otherwise the title's length plus 6; a width that is not a
// number adds nothing.
int anchoColumna(const QString& lineaFormato);

}  // namespace busqueda
