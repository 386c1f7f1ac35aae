/*
 * Finds the table column behind each result field by reading the select's text, and sets it on the
 * fields after every open. doAfterOpen passes the first SQL line to OrigenesDeColumnas, which
 * isolates the select list, has Columnas split it and returns a map by upper-case field name.
 * Columns and FROM must therefore stand on that first line.
 */
#include "shell/consultalista.h"

#include "platform/data/field.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The select list split at the commas outside parentheses.
QStringList Columnas(const QString& Lista) {
    QStringList Partes;
    int Nivel = 0;
    qsizetype Inicio = 0;
    for (qsizetype i = 0; i < Lista.size(); ++i) {
        const QChar c = Lista.at(i);
        // Depth keeps function arguments together: "COALESCE(A.X, 0), B.Y" gives two pieces, not
        // three.
        if (c == u'(')
            ++Nivel;
        else if (c == u')')
            --Nivel;
        else if (c == u',' && Nivel == 0) {
            Partes << Lista.mid(Inicio, i - Inicio).trimmed();
            Inicio = i + 1;
        }
    }
    // The last column has no comma after it, so it is added here.
    Partes << Lista.mid(Inicio).trimmed();
    return Partes;
}

}  // namespace

QHash<QString, QString> OrigenesDeColumnas(const QString& PrimeraLinea) {
    QHash<QString, QString> Origenes;
    static const QRegularExpression Seleccion(
        QStringLiteral("^\\s*SELECT\\s+(?:DISTINCT\\s+)?(.*?)\\s+FROM\\s"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch Lista = Seleccion.match(PrimeraLinea);
    if (!Lista.hasMatch()) return Origenes;
    // Anchored at both ends, so "A.X + 1" does not match and its field gets no origin.
    static const QRegularExpression Columna(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*)\\.([A-Za-z_][A-Za-z0-9_$]*)"
                       "(?:\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_$]*))?$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& Parte : Columnas(Lista.captured(1))) {
        const QRegularExpressionMatch m = Columna.match(Parte);
        if (!m.hasMatch()) continue;
        // The alias, when written, is the name the result field carries, so it becomes the key.
        const QString Nombre = m.captured(3).isEmpty() ? m.captured(2) : m.captured(3);
        Origenes.insert(Nombre.toUpper(), (m.captured(1) + u'.' + m.captured(2)).toUpper());
    }
    return Origenes;
}

void TConsultaLista::doAfterOpen() {
    const QHash<QString, QString> Origenes = OrigenesDeColumnas(selectSql().section(u'\n', 0, 0));
    for (int i = 0; i < fieldCount(); ++i) {
        data::Field* Campo = field(i);
        if (Campo->kind() != data::FieldKind::Data) continue;
        // A field without an entry gets an empty origin, which replaces any it had.
        const QString Origen = Origenes.value(Campo->fieldName().toUpper());
        Campo->setOrigin(Origen);
        // the filter and order builders read the declared origin
        DeclararOrigen(Campo->fieldName(), Origen);
    }
    TvdIBQuery::doAfterOpen();
}
