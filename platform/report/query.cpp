/*
 * Converts fixed parameter texts to typed values and finds the first fault in a report template.
 * The fault functions return a message for the user, where an empty string means no fault;
 * fixedParamValue() throws instead, and templateFault() turns that exception into its message.
 * Checks go from queries and parameters to calculated fields, element expressions and the
 * sub-detail, and some rely on earlier ones having passed. The overload with a runner asks it
 * about the queries only once the template itself has no fault.
 */
#include "platform/report/query.h"

#include "platform/report/expression.h"
#include "platform/report/layout.h"
#include "platform/text/formats.h"

#include <QDateTime>
#include <QSet>

namespace report {

QVariant fixedParamValue(const Query& query, const QueryParam& param) {
    // Only builds the error; each caller throws it.
    auto refuse = [&](const QString& kind) {
        return LayoutError(QStringLiteral("El parámetro %1 de la consulta %2 no es %3: \"%4\"")
                               .arg(param.name, query.name, kind, param.value));
    };
    switch (param.kind) {
        case ParamKind::Text:
            return param.value;
        case ParamKind::Number: {
            // Spaces around numbers and dates are tolerated, while a text parameter above keeps
            // them as typed.
            const auto v = text::parseNumber(param.value.trimmed());
            if (!v) throw refuse(QStringLiteral("un número"));
            return *v;
        }
        case ParamKind::Date: {
            const auto d = text::parseDate(param.value.trimmed());
            if (!d) throw refuse(QStringLiteral("una fecha"));
            // UTC has no daylight saving changes, so midnight exists on every date and the day
            // cannot shift.
            return QDateTime(*d, QTime(0, 0), Qt::UTC);
        }
        case ParamKind::Field:
            break;
    }
    throw LayoutError(QStringLiteral("El parámetro %1 de la consulta %2 lee un campo.")
                          .arg(param.name, query.name));
}

bool queryFollows(const Query& query, const QString& dataset) {
    for (const QueryParam& p : query.params) {
        if (p.kind != ParamKind::Field) continue;
        // The last dot splits the field off: "ventas.CLIENTE" reads "ventas", and "a.b.C" reads
        // "a.b". Requiring dot > 0 skips values with no dot or with nothing before it.
        const int dot = int(p.value.lastIndexOf(u'.'));
        if (dot > 0 && p.value.left(dot).compare(dataset, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

namespace {

// The fault of one expression: it does not parse, or names a calculated field that is not
// there.
QString expressionFault(const Report& report, const QString& where, const QString& text) {
    // Only references to calculated fields are looked up; a dataset field passes here whether or
    // not it exists.
    try {
        const Expression e = Expression::parse(text);
        for (const Expression::Reference& r : e.references())
            if (r.calculated && !report.calculatedField(r.name))
                return QStringLiteral(
                           "%1: error en la expresión, posición %2: el campo "
                           "calculado \"%3\" no existe")
                    .arg(where)
                    .arg(r.position)
                    .arg(r.name);
    } catch (const ExpressionError& error) {
        // The parser's message continues the sentence after the colon, so its first letter is
        // lowered. It must have at least one character for at(0).
        return where + QStringLiteral(": ") + error.message().at(0).toLower() +
               error.message().mid(1);
    }
    return {};
}

}  // namespace

QString subDetailFault(const Report& report) {
    const Band* sub = report.band(BandKind::SubDetail);
    // A template with no sub-detail bands at all is valid; a header or footer alone is not.
    if (!sub) {
        if (report.band(BandKind::SubDetailHeader) || report.band(BandKind::SubDetailFooter))
            return QStringLiteral(
                "El listado tiene cabecera o pie de subdetalle pero no banda de subdetalle.");
        return {};
    }
    if (report.page.labels())
        return QStringLiteral("Una hoja de etiquetas no puede tener banda de subdetalle.");
    if (sub->query.trimmed().isEmpty())
        return QStringLiteral("La banda de subdetalle no dice qué consulta imprime.");
    const Query* q = report.query(sub->query);
    if (!q)
        return QStringLiteral(
                   "La banda de subdetalle imprime la consulta %1, que el listado no "
                   "tiene.")
            .arg(sub->query);
    if (q->name.compare(report.dataset, Qt::CaseInsensitive) == 0)
        return QStringLiteral(
                   "La consulta %1 ya da las filas del detalle; el subdetalle ha de "
                   "imprimir otra.")
            .arg(q->name);
    return {};
}

QString templateFault(const Report& report) {
    QSet<QString> names;
    for (const Query& q : report.queries) {
        if (q.name.trimmed().isEmpty()) return QStringLiteral("Una consulta no tiene nombre.");
        // Names are compared in lower case because Report::query() ignores case: "Ventas" and
        // "VENTAS" would be the same query to a lookup.
        if (names.contains(q.name.toLower()))
            return QStringLiteral("Hay dos consultas con el nombre %1.").arg(q.name);
        names.insert(q.name.toLower());
        for (const QueryParam& p : q.params) {
            if (p.kind == ParamKind::Field) {
                // Covers both a missing dot (-1) and an empty dataset name, as in ".CAMPO" (0).
                if (p.value.indexOf(u'.') <= 0)
                    return QStringLiteral(
                               "El parámetro %1 de la consulta %2 no dice qué campo lee "
                               "(conjunto.CAMPO).")
                        .arg(p.name, q.name);
                continue;
            }
            try {
                // Called just for its exception; the converted value is dropped.
                fixedParamValue(q, p);
            } catch (const LayoutError& e) {
                return e.message();
            }
        }
    }
    QSet<QString> calculated;
    for (const Calculated& c : report.calculated) {
        if (c.name.trimmed().isEmpty())
            return QStringLiteral("Un campo calculado no tiene nombre.");
        if (calculated.contains(c.name.toLower()))
            return QStringLiteral("Hay dos campos calculados con el nombre %1.").arg(c.name);
        calculated.insert(c.name.toLower());
        // The lookup covers the whole report, so a calculated field may use one that comes later
        // in the list.
        const QString f =
            expressionFault(report, QStringLiteral("Campo calculado %1").arg(c.name), c.expression);
        if (!f.isEmpty()) return f;
    }
    // a calculated field may not reach itself
    for (const Calculated& c : report.calculated) {
        // Follows references from c until none are left or c turns up again. If A uses B, B uses C
        // and C uses A, the walk from A visits B and C, then meets A and reports it. The seen set
        // ends the walk when it enters a loop that c is not part of; that loop is reported when
        // one of its own members is the start.
        QStringList pending = {c.name};
        QSet<QString> seen;
        while (!pending.isEmpty()) {
            const Calculated* k = report.calculatedField(pending.takeLast());
            if (!k) continue;
            // Parsing cannot fail here, since the loop above has already returned on any
            // calculated expression with a fault. Keep that order: no ExpressionError is caught at
            // this point.
            for (const Expression::Reference& r : Expression::parse(k->expression).references()) {
                if (!r.calculated) continue;
                if (r.name.compare(c.name, Qt::CaseInsensitive) == 0)
                    return QStringLiteral("El campo calculado %1 se usa a sí mismo.").arg(c.name);
                if (!seen.contains(r.name.toLower())) {
                    seen.insert(r.name.toLower());
                    pending << r.name;
                }
            }
        }
    }
    for (const Band& b : report.bands)
        for (const Element& e : b.elements) {
            // An expression set on another kind of element is ignored, not checked.
            if (e.kind != ElementKind::Field || e.expression.isEmpty()) continue;
            const QString f = expressionFault(
                report, QStringLiteral("Expresión \"%1\"").arg(e.expression), e.expression);
            if (!f.isEmpty()) return f;
        }
    return subDetailFault(report);
}

QString templateFault(const Report& report, QueryRunner* runner) {
    if (QString fault = templateFault(report); !fault.isEmpty()) return fault;
    for (const Query& q : report.queries) {
        // Tested inside the loop, so a template without queries passes even with no runner.
        if (!runner)
            return QStringLiteral("No hay base de datos para comprobar la consulta %1.")
                .arg(q.name);
        // Stops at the first query refused. Only LayoutError becomes a message; any other
        // exception goes on to the caller.
        try {
            runner->check(q);
        } catch (const LayoutError& e) {
            return e.message();
        }
    }
    return {};
}

}  // namespace report
