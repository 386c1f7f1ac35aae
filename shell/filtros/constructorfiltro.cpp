#include "shell/filtros/constructorfiltro.h"

#include "platform/text/formats.h"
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

// Positions of `Texto` that lie outside quoted text.
QList<bool> FueraDeComillas(const QString& Texto) {
    QList<bool> fuera(Texto.size(), true);
    QChar abierta;
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const QChar c = Texto[i];
        if (!abierta.isNull()) {
            fuera[i] = false;
            if (c == abierta) abierta = QChar();
        } else if (c == u'\'' || c == u'"') {
            fuera[i] = false;
            abierta = c;
        }
    }
    return fuera;
}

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
    const int grupo = C.Tipo == TipoCondicion::Logico ? -1 : LineaDeGrupo(Where, A);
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
        // the group's closing parenthesis opens again for the new terms
        QString linea = R.Where[grupo];
        const qsizetype cierre = linea.lastIndexOf(u')');
        if (cierre >= 0) linea[cierre] = u' ';
        R.Where[grupo] = linea + terminos;
    }
    R.LineaLegible = C.Titulo + QStringLiteral(" (") + legible + QStringLiteral(") ");
    R.Anadida = true;
    return R;
}

bool ClausulaWhereValida(const QString& Texto) {
    int nivel = 0;
    QChar abierta;
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const QChar c = Texto[i];
        if (!abierta.isNull()) {
            if (c == abierta) abierta = QChar();
            continue;
        }
        const QChar siguiente = i + 1 < Texto.size() ? Texto[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            abierta = c;
        } else if (c == u'(') {
            ++nivel;
        } else if (c == u')') {
            if (--nivel < 0) return false;
        } else if (c == u';') {
            return false;
        } else if ((c == u'-' && siguiente == u'-') || (c == u'/' && siguiente == u'*')) {
            return false;
        }
    }
    return abierta.isNull() && nivel == 0;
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
