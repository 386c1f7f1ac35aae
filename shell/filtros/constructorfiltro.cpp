#include "shell/filtros/constructorfiltro.h"

#include "platform/db/sqllexer.h"
#include "platform/text/formats.h"
#include "shell/registromensajerias.h"
#include "shell/rutinastexto.h"

namespace {

const QString Q = QStringLiteral("\"");

// The typed text as a LIKE pattern: "*" any run, "?" one character, a double quote can never
// end the literal.
QString Patron(const QString& Texto) {
    QString W = Texto;
    W.replace(u'*', u'%');
    W.replace(u'?', u'_');
    W.replace(u'"', u'_');
    return W;
}

bool CaracterDeNombre(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Positions of `Texto` that lie outside literals and comments.
QList<bool> FueraDeComillas(const QString& Texto) {
    QList<bool> fuera(Texto.size(), true);
    for (const db::SqlToken& t : db::lexSql(Texto))
        if (t.opaque())
            for (qsizetype i = t.start; i < t.end; ++i) fuera[i] = false;
    return fuera;
}

// The closing parenthesis of the line's last group: the last ")" outside literals that brings
// the depth back to nothing; -1 when the line has none.
qsizetype CierreDeGrupo(const QString& Linea) {
    qsizetype cierre = -1;
    int nivel = 0;
    for (const db::SqlToken& t : db::lexSql(Linea)) {
        if (t.kind != db::SqlToken::Kind::Symbol) continue;
        if (Linea[t.start] == u'(') {
            ++nivel;
        } else if (Linea[t.start] == u')' && nivel > 0 && --nivel == 0) {
            cierre = t.start;
        }
    }
    return cierre;
}

// Words a list's filter never holds outside literals: they read other rows or change data.
// What acts outside the transaction (generators above all) is db::outsideTransaction's.
const char* const kPalabrasVetadas[] = {"SELECT", "EXECUTE", "INSERT", "UPDATE",
                                        "DELETE", "MERGE",   "UNION"};

QString TerminosTexto(const QString& A, const QString& W, bool Distinto, bool Nueva) {
    const QString U = text::upperSpanish(W);
    const QString D = text::lowerSpanish(W);
    QString inicio;
    if (Nueva)
        inicio = Distinto ? QStringLiteral(" AND NOT( (") : QStringLiteral(" AND ( (");
    else
        inicio = Distinto ? QStringLiteral("OR NOT( (") : QStringLiteral("OR (");
    QString s = inicio + A + QStringLiteral(" like ") + Q + W + Q + QStringLiteral(" ) ") +
                QStringLiteral(" OR (") + A + QStringLiteral(" like ") + Q + U + Q +
                QStringLiteral(" ) ") + QStringLiteral(" OR (") + A + QStringLiteral(" like ") +
                Q + D + Q + QStringLiteral(" ) ") + QStringLiteral(" ) ");
    // appended to a group, the NOT closes after its third term and the group after it
    if (!Nueva && Distinto) s += QStringLiteral(" ) ");
    return s;
}

}  // namespace

bool ContieneReferencia(const QString& Linea, const QString& Origen) {
    if (Origen.isEmpty()) return false;
    const QList<bool> fuera = FueraDeComillas(Linea);
    for (qsizetype i = Linea.indexOf(Origen); i >= 0; i = Linea.indexOf(Origen, i + 1)) {
        const qsizetype fin = i + Origen.size();
        bool libre = true;
        for (qsizetype k = i; k < fin && libre; ++k) libre = fuera[k];
        if (!libre) continue;
        if (i > 0 && (CaracterDeNombre(Linea[i - 1]) || Linea[i - 1] == u'.')) continue;
        if (fin < Linea.size() && CaracterDeNombre(Linea[fin])) continue;
        return true;
    }
    return false;
}

int LineaDeGrupo(const QStringList& Where, const QString& Origen) {
    for (int i = int(Where.size()) - 1; i >= 0; --i)
        if (ContieneReferencia(Where[i], Origen)) return i;
    return -1;
}

ResultadoCondicion AnadirCondicion(const CondicionFiltro& C, const QStringList& Where) {
    ResultadoCondicion R;
    R.Where = Where;
    const QString& A = C.Origen;
    if (A.isEmpty()) {
        R.Aviso = QStringLiteral("No se puede Filtrar por el campo: ") + C.Titulo;
        return R;
    }
    int grupo = C.Tipo == TipoCondicion::Logico ? -1 : LineaDeGrupo(Where, A);
    // a typed line without a group of its own takes no terms: the condition gets its own line
    const qsizetype cierre = grupo < 0 ? -1 : CierreDeGrupo(Where[grupo]);
    if (cierre < 0) grupo = -1;
    const bool nueva = grupo < 0;
    const QString Y = nueva ? QStringLiteral(" AND ( (") : QStringLiteral("OR (");

    QString terminos;
    QString legible;
    switch (C.Tipo) {
    case TipoCondicion::Texto: {
        const QString W = Patron(C.Texto);
        if (W.isEmpty()) {
            terminos = Y + A + QStringLiteral(" IS NULL) ") + QStringLiteral(" OR (") + A +
                       QStringLiteral("= ") + Q + Q + QStringLiteral(") )");
            legible = QStringLiteral("Valor Nulo");
        } else {
            terminos = TerminosTexto(A, W, C.Distinto, nueva);
            legible = C.Distinto ? QStringLiteral("(no)") + C.Texto : C.Texto;
        }
        break;
    }
    case TipoCondicion::Logico:
        terminos = QStringLiteral(" AND ( ") + A + QStringLiteral(" = ") +
                   (C.Verdadero ? QStringLiteral("1") : QStringLiteral("0")) +
                   QStringLiteral(" ) ");
        legible = C.Verdadero ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
        break;
    case TipoCondicion::Numero: {
        const bool hayDesde = !C.Desde.trimmed().isEmpty();
        const bool hayHasta = !C.Hasta.trimmed().isEmpty();
        QString N1, N2;
        for (auto [hay, tecleado, destino] :
             {std::tuple{hayDesde, &C.Desde, &N1}, std::tuple{hayHasta, &C.Hasta, &N2}}) {
            if (!hay) continue;
            const std::optional<QString> n = text::plainNumberText(*tecleado);
            if (!n) {
                R.Aviso = QStringLiteral("El valor \"") + tecleado->trimmed() +
                          QStringLiteral("\" no es un número válido.");
                return R;
            }
            *destino = *n;
        }
        if (hayDesde && hayHasta) {
            terminos = Y + A + QStringLiteral(" >= ") + N1 + QStringLiteral(" ) ") +
                       QStringLiteral(" AND (") + A + QStringLiteral(" <= ") + N2 +
                       QStringLiteral(" ) ") + QStringLiteral(" ) ");
            legible = QStringLiteral(">= ") + C.Desde + QStringLiteral(" y <=") + C.Hasta;
        } else if (hayHasta) {
            terminos = Y + A + QStringLiteral(" <= ") + N2 + QStringLiteral(" ) ") +
                       QStringLiteral(" ) ");
            legible = QStringLiteral("<= ") + C.Hasta;
        } else if (hayDesde) {
            terminos = Y + A + QStringLiteral(" >= ") + N1 + QStringLiteral(" ) ") +
                       QStringLiteral(" ) ");
            legible = QStringLiteral(">= ") + C.Desde;
        } else {
            // a number column compared with "" would fail the whole filter
            terminos = Y + A + QStringLiteral(" IS NULL ) )");
            legible = QStringLiteral("Valor Nulo");
        }
        break;
    }
    case TipoCondicion::Fecha: {
        const QString F1 = FechaSQL(C.FechaDesde);
        const QString F2 = FechaSQL(C.FechaHasta);
        terminos = Y + A + QStringLiteral(" >= ") + Q + F1 + QStringLiteral(" 00:00:00") + Q +
                   QStringLiteral(" ) ") + QStringLiteral(" AND (") + A + QStringLiteral(" <= ") +
                   Q + FechaHoraFinDiaSQL(C.FechaHasta) + Q + QStringLiteral(" ) ") +
                   QStringLiteral(" ) ");
        legible = QStringLiteral(">= ") + F1 + QStringLiteral(" y <=") + F2;
        break;
    }
    }

    if (nueva) {
        R.Where.append(terminos);
    } else {
        // the group's closing parenthesis opens again for the new terms, which close it
        const QString& linea = R.Where[grupo];
        const QString resto = linea.mid(cierre + 1);
        R.Where[grupo] = resto.trimmed().isEmpty() ? linea.left(cierre) + u' ' + resto + terminos
                                                   : linea.left(cierre) + terminos + resto;
    }
    R.LineaLegible = C.Titulo + QStringLiteral(" (") + legible + QStringLiteral(") ");
    R.Anadida = true;
    return R;
}

bool ClausulaWhereValida(const QString& Texto) {
    using Kind = db::SqlToken::Kind;
    if (!db::outsideTransaction(Texto).isEmpty()) return false;
    int nivel = 0;
    for (const db::SqlToken& t : db::lexSql(Texto)) {
        if (t.kind == Kind::Blank) continue;
        if (t.kind == Kind::LineComment || t.kind == Kind::BlockComment || !t.closed) return false;
        if (t.kind == Kind::Word) {
            const QString palabra = t.in(Texto).toString().toUpper();
            for (const char* vetada : kPalabrasVetadas)
                if (palabra == QLatin1String(vetada)) return false;
            // the couriers' users and passwords are not a list's to filter by
            if (Credenciales().Columnas.contains(palabra)) return false;
        } else if (t.kind == Kind::Symbol) {
            const QChar c = Texto[t.start];
            // a parameter marker would ask the list for a value it never has
            if (c == u';' || c == u'?' || c == u':') return false;
            if (c == u'(') ++nivel;
            if (c == u')' && --nivel < 0) return false;
        }
    }
    return nivel == 0;
}

bool ClausulaWhereValida(const QStringList& Lineas) {
    // one text: a quote or parenthesis may span lines, and a line break ends no comment here
    return ClausulaWhereValida(Lineas.join(u'\n'));
}

QStringList BloqueWhere(const QStringList& Lineas) {
    if (Lineas.isEmpty()) return {};
    QStringList bloque{QStringLiteral(" AND ( 1=1")};
    bloque += Lineas;
    bloque.append(QStringLiteral(" )"));
    return bloque;
}

QString UnirLineas(const QStringList& Lineas) {
    QString s;
    for (const QString& l : Lineas) s += l + QStringLiteral("\r\n");
    return s;
}

QStringList PartirLineas(const QString& Texto) {
    if (Texto.isEmpty()) return {};
    QString t = Texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList l = t.split(u'\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}
