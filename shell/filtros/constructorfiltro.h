#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The filter builder's text work, apart from any window: the WHERE line and the readable line of
// one condition, the check every WHERE text passes before it reaches a list query, and the block
// it is inserted as.

enum class TipoCondicion { Texto, Logico, Numero, Fecha };

// One condition as the builder's value pages give it.
struct CondicionFiltro {
    QString Origen;  // the column reference the list query writes ("Z.NOMBREZONA")
    QString Titulo;  // the field's title in the field list
    TipoCondicion Tipo = TipoCondicion::Texto;
    // Texto: the typed text and "Distinto" (otherwise "Igual").
    QString Texto;
    bool Distinto = false;
    // Logico: "Verdadero" (1) or "Falso" (0).
    bool Verdadero = true;
    // Numero: the bounds as typed, each may be empty.
    QString Desde;
    QString Hasta;
    // Fecha: the picked days.
    QDate FechaDesde;
    QDate FechaHasta;
};

struct ResultadoCondicion {
    bool Anadida = false;
    QString Aviso;           // why nothing was added (a bound that is no number)
    QStringList Where;       // the WHERE lines afterwards
    QString LineaLegible;    // the line for the readable list: title, " (", text, ") "
};

// Adds the condition to `Where`: its terms go into the field's group line (the last line that
// refers to the field), at its last group's closing parenthesis, or make a new line when there
// is no such line or it has no group. Text values go between double quotes with every
// double quote turned into "_", numbers are rewritten from the Spanish format with "." and no
// grouping; typed text reaches the SQL in no other form.
ResultadoCondicion AnadirCondicion(const CondicionFiltro& Condicion, const QStringList& Where);

// The last line that refers to `Origen` as a whole column reference outside quoted text; -1 none.
int LineaDeGrupo(const QStringList& Where, const QString& Origen);
bool ContieneReferencia(const QString& Linea, const QString& Origen);

// A WHERE text a list query may take, read as the engine reads it (db::lexSql): outside
// literals its parentheses balance and never close more than were opened, no literal is left
// open, it holds no comment, no ";", no parameter marker ("?" or ":NAME"), and no SELECT, EXECUTE, GEN_ID, NEXT VALUE, INSERT,
// UPDATE, DELETE, MERGE or UNION. So it can neither leave the list's own conditions, nor read
// other rows, nor change anything, nor start another statement.
bool ClausulaWhereValida(const QString& Texto);
bool ClausulaWhereValida(const QStringList& Lineas);

// The lines as they go into a list query: between " AND ( 1=1" and " )"; nothing for no lines.
QStringList BloqueWhere(const QStringList& Lineas);

// Lines of a stored multi-line column: CR LF after every line, the last one too.
QString UnirLineas(const QStringList& Lineas);
// The lines of such a text (CR LF, LF or CR), without the empty line after the last break.
QStringList PartirLineas(const QString& Texto);
