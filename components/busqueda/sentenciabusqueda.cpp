/*
 * Reads a SELECT given as lines, finds its clauses and builds the filtered, ordered statements of
 * a lookup along with their parameter values. The lines are joined in a Texto and cut into pieces
 * by trocear; buscar then looks for keywords at depth 0, so those of a subquery do not count.
 * construirBusqueda reads the column and alias from the statement, while construirScan receives
 * them in its request. Both add their conditions through anadirCondicion and append GROUP BY and
 * ORDER BY afterwards; conditions go at the end of the text, so those two clauses must be out of
 * the lines by then.
 */
#include "components/busqueda/sentenciabusqueda.h"

#include "platform/db/sqllexer.h"
#include "platform/text/formats.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace busqueda {
namespace {

// One piece of the statement text: a word (names, numbers, keywords; '.' and '$' belong to the
// word), a quoted text or a single symbol. `nivel` is the parenthesis depth it stands at.
struct Pieza {
    enum Tipo { Palabra, Cadena, Simbolo } tipo;
    // Offsets into the text the pieces were cut from, with `fin` one past the last character. A
    // piece means nothing without that same text.
    int inicio;
    int fin;
    // Both parentheses of a pair carry the depth outside them: in "F(A)" the two symbols are at 0
    // and A is at 1.
    int nivel;
};

bool esDePalabra(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.';
}

// The pieces through the engine's own split of the text (db::lexSql): literals are quoted
// texts, comments and blanks go, and runs of names, numbers, '.' and '$' written together are
// one word.
std::vector<Pieza> trocear(const QString& s) {
    using Kind = db::SqlToken::Kind;
    std::vector<Pieza> out;
    int nivel = 0;
    bool pegada = false;  // the last piece is a word this token touches
    for (const db::SqlToken& t : db::lexSql(s)) {
        const int inicio = int(t.start);
        const int fin = int(t.end);
        // A '.' or '$' that arrives as a symbol counts as part of a word. If "C.NOMBRE" comes as C
        // at 0-1, '.' at 1-2 and NOMBRE at 2-8, it ends up as one piece, 0-8.
        const bool dePalabra = t.kind == Kind::Word || t.kind == Kind::Number ||
                               (t.kind == Kind::Symbol && esDePalabra(s[inicio]));
        if (dePalabra) {
            // Tokens are merged when nothing stands between them. "CLIENTES C" stays two pieces,
            // which is how a table is told from its alias.
            if (pegada && out.back().fin == inicio)
                out.back().fin = fin;
            else
                out.push_back({Pieza::Palabra, inicio, fin, nivel});
            pegada = true;
            continue;
        }
        pegada = false;
        if (t.kind == Kind::Text) {
            out.push_back({Pieza::Cadena, inicio, fin, nivel});
        } else if (t.kind == Kind::Symbol) {
            const QChar c = s[inicio];
            // The depth drops before ')' is stored and rises after '(' is stored, so the pair
            // shares a level. An unmatched ')' leaves the depth at 0 rather than below it, and
            // later keywords can still be found.
            if (c == u')' && nivel > 0) --nivel;
            out.push_back({Pieza::Simbolo, inicio, fin, nivel});
            if (c == u'(') ++nivel;
        }
    }
    return out;
}

// The statement as one text, with where each line begins in it.
struct Texto {
    QString s;
    std::vector<int> inicios;

    explicit Texto(const QStringList& lineas) {
        for (const QString& linea : lineas) {
            inicios.push_back(int(s.size()));
            s += linea;
            // The line break keeps the last word of a line from merging with the first of the
            // next, and ends a comment that runs to the end of its line.
            s += u'\n';
        }
    }
    int lineaDe(int posicion) const {
        const auto it = std::upper_bound(inicios.begin(), inicios.end(), posicion);
        return int(it - inicios.begin()) - 1;
    }
};

bool es(const QString& s, const Pieza& p, const char* palabra) {
    // A quoted text never equals a keyword, so 'FROM' inside a literal does not end the select
    // list.
    return p.tipo == Pieza::Palabra &&
           QStringView(s)
                   .mid(p.inicio, p.fin - p.inicio)
                   .compare(QLatin1String(palabra), Qt::CaseInsensitive) == 0;
}

QString textoDe(const QString& s, const Pieza& p) {
    return s.mid(p.inicio, p.fin - p.inicio);
}

// The first piece at depth 0 that is the keyword, from `desde` on; -1 when there is none.
int buscar(const QString& s, const std::vector<Pieza>& piezas, const char* palabra, int desde = 0) {
    for (int i = desde; i < int(piezas.size()); ++i)
        if (piezas[size_t(i)].nivel == 0 && es(s, piezas[size_t(i)], palabra)) return i;
    return -1;
}

// Where the code column starts and ends in the text; false when there is no select.
bool limitesCodigo(const QString& s, const std::vector<Pieza>& piezas, int& inicio, int& fin) {
    // The bounds are offsets into `s`, and they are meaningful to the caller when the result is
    // true. On some false returns they have not been touched.
    const int select = buscar(s, piezas, "SELECT");
    if (select < 0) return false;
    int i = select + 1;
    const int n = int(piezas.size());
    // "FIRST n" and "SKIP n" (the count may be a parameter or an expression in parentheses)
    const auto saltarCuenta = [&] {
        // On entry `i` is at FIRST or SKIP; this moves it to the count, and the last increment
        // moves it past the count.
        ++i;
        if (i < n && piezas[size_t(i)].tipo == Pieza::Simbolo &&
            s[piezas[size_t(i)].inicio] == u':')
            ++i;
        if (i < n && piezas[size_t(i)].tipo == Pieza::Simbolo &&
            s[piezas[size_t(i)].inicio] == u'(') {
            // The closing parenthesis is the first ')' at the level of the opening one, so nested
            // parentheses in the count are passed over. If it is missing, `i` runs past the end
            // and the loop below returns false.
            const int nivel = piezas[size_t(i)].nivel;
            ++i;
            while (i < n &&
                   !(piezas[size_t(i)].nivel == nivel && piezas[size_t(i)].tipo == Pieza::Simbolo &&
                     s[piezas[size_t(i)].inicio] == u')'))
                ++i;
        }
        ++i;
    };
    // A loop, because the modifiers can be combined: "FIRST 10 SKIP 5 DISTINCT" takes three turns
    // before the column is reached.
    for (;;) {
        if (i >= n) return false;
        const Pieza& p = piezas[size_t(i)];
        if (es(s, p, "FIRST") || es(s, p, "SKIP")) {
            saltarCuenta();
        } else if (es(s, p, "DISTINCT") || es(s, p, "ALL")) {
            ++i;
        } else {
            break;
        }
    }
    inicio = piezas[size_t(i)].inicio;
    fin = inicio;
    // `fin` advances with each accepted piece, so blanks and comments before the comma stay out.
    // In "SELECT FIRST 10 C.ID AS X, C.NOMBRE" the bounds are 16 and 20. A comma inside a function
    // call is at depth 1 and does not end the column.
    for (; i < n; ++i) {
        const Pieza& p = piezas[size_t(i)];
        if (p.nivel == 0 && p.tipo == Pieza::Simbolo && s[p.inicio] == u',') break;
        if (p.nivel == 0 && (es(s, p, "FROM") || es(s, p, "AS"))) break;
        fin = p.fin;
    }
    // Equal bounds mean that a comma, FROM or AS came where the column should be, as in "SELECT
    // FROM T".
    return fin > inicio;
}

// Words that can follow a table name when it has no alias. Without this list, "FROM CLIENTES
// WHERE" would give WHERE as the alias, and the company filters would be written with it.
const char* const kNoSonAlias[] = {"WHERE", "LEFT",  "RIGHT",   "INNER", "FULL",  "OUTER",
                                   "JOIN",  "CROSS", "NATURAL", "ORDER", "GROUP", "HAVING",
                                   "UNION", "PLAN",  "ROWS",    "ON",    "FOR",   "WITH"};

bool esClave(const QString& s, const Pieza& p) {
    for (const char* palabra : kNoSonAlias)
        if (es(s, p, palabra)) return true;
    return false;
}

bool contieneSinCaso(const QString& texto, const QString& buscado) {
    return texto.contains(buscado, Qt::CaseInsensitive);
}

// The line holds the keyword followed by a blank (or the line's end). The patterns are
// compiled once: every window opening splits its statement.
QRegularExpression patronClave(const char* clave) {
    // The word boundary in front rejects a longer word with the same ending, such as "REORDER ",
    // and the blank behind rejects "ORDERS".
    return QRegularExpression(QStringLiteral("\\b%1(\\s|$)").arg(QLatin1String(clave)),
                              QRegularExpression::CaseInsensitiveOption);
}

bool contieneOrder(const QString& linea) {
    static const QRegularExpression re = patronClave("ORDER");
    return re.match(linea).hasMatch();
}

bool contieneGroup(const QString& linea) {
    static const QRegularExpression re = patronClave("GROUP");
    return re.match(linea).hasMatch();
}

// The statement's own WHERE (at depth 0, after its FROM): line and column, or false.
bool buscarWhere(const QStringList& lineas, int& linea, int& columna) {
    const Texto t(lineas);
    const std::vector<Pieza> piezas = trocear(t.s);
    const int from = buscar(t.s, piezas, "FROM");
    if (from < 0) return false;
    // The search starts past the FROM, and a WHERE inside a subquery is at a deeper level and is
    // not taken. The offset found is then turned into a line and a column, because anadirCondicion
    // edits lines and not the joined text.
    const int where = buscar(t.s, piezas, "WHERE", from + 1);
    if (where < 0) return false;
    const int posicion = piezas[size_t(where)].inicio;
    linea = t.lineaDe(posicion);
    columna = posicion - t.inicios[size_t(linea)];
    return true;
}

QString filtroEmpresa(const QString& alias, int valor) {
    // Both markers are filled in one call, so a '%' sequence in the alias would not be taken as a
    // marker for the number.
    return QStringLiteral("(%1.Empresa = %2)").arg(alias, QString::number(valor));
}

QString filtroGrupoEmpresas(const QString& alias, int valor) {
    return QStringLiteral("(%1.GrupoEmpresas = %2)").arg(alias, QString::number(valor));
}

int longitudValores(const ValoresParametros& valores) {
    // The longest of the values, wildcards included, and at least 1: "%ana%" needs 5.
    // condicionTexto uses it as the size of its casts.
    int n = 1;
    for (const auto& v : valores) n = std::max(n, int(v.second.toString().size()));
    return n;
}

}  // namespace

QString columnaCodigo(const QStringList& lineas) {
    const Texto t(lineas);
    const std::vector<Pieza> piezas = trocear(t.s);
    int inicio = 0, fin = 0;
    if (!limitesCodigo(t.s, piezas, inicio, fin)) return {};
    return t.s.mid(inicio, fin - inicio).trimmed();
}

int posicionColumnaCodigo(const QStringList& lineas) {
    if (lineas.isEmpty()) return -1;
    const Texto t(lineas);
    const std::vector<Pieza> piezas = trocear(t.s);
    int inicio = 0, fin = 0;
    if (!limitesCodigo(t.s, piezas, inicio, fin)) return -1;
    // The first line begins at offset 0 of the joined text, so the offset is also the column in
    // that line. An offset at or beyond its length belongs to the line break or a later line.
    return inicio < int(lineas.first().size()) ? inicio : -1;
}

QString columnaNombre(const QStringList& lineas) {
    if (lineas.size() < 2) return columnaCodigo(lineas);
    // Unlike the other readers, this one depends on how the statement is laid out: the name column
    // must be on the second line. "  C.NOMBRE AS N," is cut to "  C.NOMBRE" and gives "C.NOMBRE".
    QString linea = lineas[1];
    const std::vector<Pieza> piezas = trocear(linea);
    if (!piezas.empty() && es(linea, piezas.front(), "FROM")) return columnaCodigo(lineas);
    const qsizetype as = linea.indexOf(QStringLiteral(" AS "), 0, Qt::CaseInsensitive);
    if (as >= 0) linea.truncate(as);
    QString nombre;
    for (const QChar c : linea) {
        if (c == u' ' || c == u'\t') continue;
        if (!(c.isLetter() || c == u'_' || c == u'.')) break;
        nombre += c;
    }
    return nombre;
}

TablaAlias tablaYAlias(const QStringList& lineas) {
    const Texto t(lineas);
    const std::vector<Pieza> piezas = trocear(t.s);
    const int from = buscar(t.s, piezas, "FROM");
    TablaAlias out;
    if (from < 0 || from + 1 >= int(piezas.size())) return out;
    const Pieza& tabla = piezas[size_t(from + 1)];
    // A subquery after FROM begins with a parenthesis, so table and alias are both returned empty.
    if (tabla.tipo != Pieza::Palabra) return out;
    out.tabla = textoDe(t.s, tabla);
    out.alias = out.tabla;
    int i = from + 2;
    if (i < int(piezas.size()) && es(t.s, piezas[size_t(i)], "AS")) ++i;
    if (i < int(piezas.size())) {
        const Pieza& alias = piezas[size_t(i)];
        // "FROM CLIENTES C" gives C. With "FROM CLIENTES, PAISES" the next piece is a comma, and
        // the alias stays CLIENTES.
        if (alias.tipo == Pieza::Palabra && alias.nivel == 0 && !esClave(t.s, alias))
            out.alias = textoDe(t.s, alias);
    }
    return out;
}

bool esAgregado(const QString& columna) {
    return contieneSinCaso(columna, QStringLiteral("MIN(")) ||
           contieneSinCaso(columna, QStringLiteral("MAX("));
}

LineasSeparadas separarOrdenYGrupo(const QStringList& lineas) {
    LineasSeparadas out;
    out.lineas = lineas;
    // The whole line is taken, whatever else it holds, so each clause needs a line of its own.
    // Lines are emptied and not removed, which keeps the remaining ones at their index.
    for (qsizetype i = out.lineas.size() - 1; i >= 0; --i) {
        if (contieneOrder(out.lineas[i])) {
            out.orderBy = out.lineas[i];
            out.lineas[i].clear();
            break;
        }
    }
    for (qsizetype i = out.lineas.size() - 1; i >= 0; --i) {
        if (contieneGroup(out.lineas[i])) {
            out.groupBy = out.lineas[i];
            out.lineas[i].clear();
            break;
        }
    }
    return out;
}

QString texto(const QStringList& lineas) {
    return lineas.join(QStringLiteral("\r\n"));
}

QString condicionTexto(const QStringList& columnas, int longitud) {
    // The second parenthesis closes the CAST opened in each of the three texts below. The length
    // is kept at 1 or more, since VARCHAR(0) is not a valid type.
    const QString tipo = QStringLiteral(" AS VARCHAR(%1))").arg(std::max(1, longitud));
    const QString p1 = QStringLiteral("CAST(:") + QLatin1String(kParamTexto) + tipo;
    const QString p2 = QStringLiteral("CAST(:") + QLatin1String(kParamMayusculas) + tipo;
    const QString p3 = QStringLiteral("CAST(:") + QLatin1String(kParamMinusculas) + tipo;
    QStringList alternativas;
    for (const QString& c : columnas) {
        alternativas << c + QStringLiteral(" LIKE ") + p1
                     << QStringLiteral("UPPER(") + c + QStringLiteral(") LIKE ") + p2
                     << c + QStringLiteral(" LIKE ") + p3;
    }
    // The outer parentheses hold the alternatives together when anadirCondicion joins them to
    // other clauses with AND, which binds tighter than OR. `columnas` must not be empty, or the
    // result would be a bare "()".
    return u'(' + alternativas.join(QStringLiteral(" OR ")) + u')';
}

ValoresParametros valoresTexto(const QString& texto, bool contiene) {
    const QString antes = contiene ? QStringLiteral("%") : QString();
    const QString despues = QStringLiteral("%");
    // The names match the ones condicionTexto writes, so the two must change together. For "Ana"
    // the plain and lower forms are "Ana%" and "ana%", or "%Ana%" and "%ana%" with `contiene`.
    return {
        {QLatin1String(kParamTexto), antes + texto + despues},
        {QLatin1String(kParamMayusculas), antes + text::upperSpanish(texto) + despues},
        {QLatin1String(kParamMinusculas), antes + texto.toLower() + despues},
    };
}

QStringList anadirCondicion(const QStringList& lineas, const QStringList& clausulas) {
    if (clausulas.isEmpty()) return lineas;
    const QString nuevas = clausulas.join(QStringLiteral(" AND "));
    int linea = 0, columna = 0;
    // Without a WHERE the clauses go after the last line, which is correct as long as no GROUP BY
    // or ORDER BY remains there.
    if (!buscarWhere(lineas, linea, columna))
        return QStringList(lineas) << QStringLiteral("WHERE ") + nuevas;
    // the statement's own condition in parentheses, so an OR in it cannot swallow ours; the
    // closing one on a line of its own, after any comment that ends the last line
    QStringList out = lineas.mid(0, linea);
    // Text before the WHERE on its line is kept as a line of its own. "FROM T WHERE B = 1 OR C =
    // 2" becomes "FROM T ", "WHERE ( B = 1 OR C = 2", ")" and then "AND " with the clauses.
    const QString antes = lineas[linea].left(columna);
    if (!antes.trimmed().isEmpty()) out << antes;
    // 5 is the length of WHERE, so the rest of the line follows the new parenthesis.
    out << QStringLiteral("WHERE (") + lineas[linea].mid(columna + 5);
    out << lineas.mid(linea + 1);
    out << QStringLiteral(")");
    out << QStringLiteral("AND ") + nuevas;
    return out;
}

QStringList columnasSeleccion(const QStringList& lineas) {
    const Texto t(lineas);
    const std::vector<Pieza> piezas = trocear(t.s);
    int inicio = 0, fin = 0;
    if (!limitesCodigo(t.s, piezas, inicio, fin)) return {};
    QStringList out;
    // These point into `piezas`, which must not change while they are in use.
    std::vector<const Pieza*> columna;
    const auto cerrar = [&] {
        // a bare column, maybe with its alias: "C.NOMBRE", "C.NOMBRE AS N", "C.NOMBRE N"
        const bool alias =
            columna.size() == 2 || (columna.size() == 3 && es(t.s, *columna[1], "AS"));
        // Numbers are word pieces too, so the digit test leaves out constants such as 0.
        // "COUNT(*)" has four pieces and "A+B" has three with no AS in the middle, so neither is
        // listed.
        if (!columna.empty() && columna[0]->tipo == Pieza::Palabra &&
            (columna.size() == 1 || (alias && columna.back()->tipo == Pieza::Palabra)) &&
            !columna[0]->nivel && !t.s[columna[0]->inicio].isDigit())
            out << textoDe(t.s, *columna[0]);
        columna.clear();
    };
    for (const Pieza& p : piezas) {
        // Passes over SELECT, the row counts and DISTINCT, which all stand before the code column.
        if (p.inicio < inicio) continue;
        if (p.nivel == 0 && es(t.s, p, "FROM")) break;
        if (p.nivel == 0 && p.tipo == Pieza::Simbolo && t.s[p.inicio] == u',') {
            cerrar();
            continue;
        }
        columna.push_back(&p);
    }
    // The last column is ended by the FROM or by the end of the text, not by a comma, so it is
    // closed here.
    cerrar();
    return out;
}

bool unaSolaTabla(const QStringList& lineas) {
    const Texto t(lineas);
    const std::vector<Pieza> piezas = trocear(t.s);
    const int from = buscar(t.s, piezas, "FROM");
    const int n = int(piezas.size());
    if (from < 0 || from + 1 >= n || piezas[size_t(from + 1)].tipo != Pieza::Palabra) return false;
    int i = from + 2;
    if (i < n && es(t.s, piezas[size_t(i)], "AS")) ++i;
    if (i < n && piezas[size_t(i)].tipo == Pieza::Palabra && !esClave(t.s, piezas[size_t(i)])) ++i;
    if (i >= n) return true;
    // What follows the table and its optional alias decides. A comma or a JOIN means more tables,
    // and anything not in the list below, such as UNION, also gives false.
    const Pieza& siguiente = piezas[size_t(i)];
    for (const char* palabra : {"WHERE", "ORDER", "GROUP", "PLAN", "ROWS"})
        if (es(t.s, siguiente, palabra)) return true;
    return false;
}

SentenciaScan construirScan(const PeticionScan& p) {
    QStringList lineas = p.lineas;
    // DISTINCT goes right before the code column, after any "FIRST n": "SELECT C.ID" becomes
    // "SELECT  DISTINCT C.ID". If the column is not on the first line, the position is -1 and
    // nothing is inserted.
    if (!p.repetidos && !p.claveEnLista && !lineas.isEmpty() &&
        !lineas[0].contains(QStringLiteral("DISTINCT"), Qt::CaseInsensitive)) {
        const int posicion = posicionColumnaCodigo(lineas);
        if (posicion >= 0) lineas[0].insert(posicion, QStringLiteral(" DISTINCT "));
    }

    SentenciaScan out;
    QStringList clausulas;
    // MIN( and MAX( cannot be compared in a WHERE, so the text condition and its parameters are
    // left out. The company and article filters below still apply, whereas construirBusqueda drops
    // its company filters as well.
    if (!esAgregado(p.campoCodigo)) {
        const bool porCodigo = p.tipoOrdenacion == 0;
        QStringList columnas{porCodigo ? p.campoCodigo : p.campoNombre};
        if (porCodigo && p.compras) {
            // The supplier's reference is also searched when the statement mentions it. The
            // prefixes AP and A are fixed, so a purchase statement must use those aliases.
            const QString todo = p.lineas.join(u'\n');
            if (contieneSinCaso(todo, QStringLiteral("REFERENCIA_PROVEEDOR")))
                columnas << QStringLiteral("AP.REFERENCIA_PROVEEDOR");
            if (contieneSinCaso(todo, QStringLiteral("REFERENCIAPROVEEDOR")))
                columnas << QStringLiteral("A.REFERENCIAPROVEEDOR");
        }
        out.parametros = valoresTexto(p.texto, p.tipoOrdenacion == 2);
        clausulas << condicionTexto(columnas, longitudValores(out.parametros));
    }
    if (p.usarEmpresa) clausulas << filtroEmpresa(p.alias, p.grupoEmpresas);
    if (p.usarGrupoEmpresas) clausulas << filtroGrupoEmpresas(p.alias, p.grupoEmpresas);
    if (p.articulos && !p.verDescatalogados) clausulas << QStringLiteral("(A.DESCATALOGADO = 0)");

    out.sinOrden = anadirCondicion(lineas, clausulas);
    // GROUP BY must come after the WHERE just added, and it goes into `sinOrden` too because it
    // changes how many rows there are.
    if (!p.groupBy.trimmed().isEmpty()) out.sinOrden << p.groupBy;
    out.lineas = out.sinOrden;
    if (!p.orderBy.trimmed().isEmpty())
        out.lineas << p.orderBy;
    else
        out.lineas << QStringLiteral("ORDER BY ") +
                          (p.tipoOrdenacion == 0 ? p.campoCodigo : p.campoNombre);
    return out;
}

QString sentenciaCuenta(const QStringList& sinOrden, int columnas) {
    QStringList nombres;
    for (int i = 1; i <= columnas; ++i) nombres << QStringLiteral("C%1").arg(i);
    // Counting over a derived table gives the rows left after DISTINCT and GROUP BY. With
    // `columnas` 2 the text ends in ") D (C1, C2)"; the number must equal the columns selected,
    // and 0 leaves the names out.
    QString sql = QStringLiteral("Select count(*) as contador from (\r\n") + texto(sinOrden) +
                  QStringLiteral("\r\n) D");
    if (!nombres.isEmpty()) sql += QStringLiteral(" (") + nombres.join(QStringLiteral(", ")) + u')';
    return sql;
}

QStringList ordenarPor(const QStringList& lineas, const QStringList& campos, bool descendente) {
    QStringList out = lineas;
    const QString direccion = descendente ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    QStringList lista;
    // Each field gets its own direction, because DESC applies to a single item of the list: A and
    // B descending give "A DESC, B DESC".
    for (const QString& c : campos) lista << c + direccion;
    for (qsizetype i = out.size() - 1; i >= 1; --i) {
        if (out[i].contains(QStringLiteral("ORDER"), Qt::CaseInsensitive)) {
            out[i] = QStringLiteral("ORDER BY ") + lista.join(QStringLiteral(", ")) + u';';
            break;
        }
    }
    return out;
}

SentenciaScan construirBusqueda(const PeticionBusqueda& p) {
    // The code column and the alias are read from the full statement, then the trailing clauses
    // are split off so the condition can be added.
    const QString codigo = columnaCodigo(p.lineas);
    const QString alias = tablaYAlias(p.lineas).alias;
    const LineasSeparadas separadas = separarOrdenYGrupo(p.lineas);

    SentenciaScan out;
    QStringList clausulas;
    // An aggregate statement runs with no added condition at all, and `parametros` stays empty.
    if (!esAgregado(codigo)) {
        QString texto = p.texto;
        const qsizetype comillas = texto.indexOf(u'"');
        if (comillas >= 0) texto.remove(comillas, 1);
        out.parametros = valoresTexto(texto, false);
        clausulas << condicionTexto({codigo}, longitudValores(out.parametros));
        if (p.filtrarEmpresa) clausulas << filtroEmpresa(alias, p.valorGrupoEmpresas);
        if (p.filtrarGrupoEmpresas) clausulas << filtroGrupoEmpresas(alias, p.valorGrupoEmpresas);
    }
    out.sinOrden = anadirCondicion(separadas.lineas, clausulas);
    if (!separadas.groupBy.trimmed().isEmpty()) out.sinOrden << separadas.groupBy;
    out.lineas = out.sinOrden;
    out.lineas << (separadas.orderBy.trimmed().isEmpty() ? QStringLiteral("ORDER BY ") + codigo
                                                         : separadas.orderBy);
    return out;
}

int anchoVentana(int sumaAnchos, bool grupoTarifaVisible) {
    // A sum of 60 gives 360, raised to 450 and then to 600; 200 gives 1200, cut to 1000. With the
    // tariff group, 60 gives 753 and 130 gives 780.
    int ancho = 6 * sumaAnchos;
    if (ancho < 753 && grupoTarifaVisible)
        ancho = 753;
    else
        ancho = std::clamp(ancho, 450, 1000);
    return std::max(ancho, 600);
}

int anchoColumna(const QString& lineaFormato) {
    const QStringList partes = lineaFormato.split(u'@');
    if (partes.size() < 2) return 0;
    bool ok = false;
    const int ancho = partes[1].trimmed().toInt(&ok);
    if (!ok) return 0;
    const int titulo = partes.size() >= 3 ? int(partes[2].size()) : 0;
    // With the title "Nombre", 6 characters long, a width of 10 is kept, while a width of 4 is
    // below 7 and becomes 12.
    return ancho >= titulo + 1 ? ancho : titulo + 6;
}

}  // namespace busqueda
