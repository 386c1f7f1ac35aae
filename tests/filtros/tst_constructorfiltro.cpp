// The filter builder's conditions: each case's WHERE line and readable line to the byte, then
// the same WHERE run on a small list query of the engine, checked by the rows it returns. Also
// the number format of the bounds, the group line search and the check of WHERE texts.
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/text/formats.h"
#include "shell/filtros/constructorfiltro.h"
#include "shell/filtros/rutinasfiltro.h"
#include "support/tempdatabase.h"

#include <QtTest>

#include <memory>

namespace {

// The list query the conditions are tried on, shaped as every list query: scope on the WHERE
// line after the first line, ORDER BY on the last line.
const QStringList kLista{
    QStringLiteral("SELECT Z.ID, Z.NOMBREZONA, Z.PRECIOKG, Z.FECHA, Z.FECHAENVIO, Z.ACTIVO"),
    QStringLiteral("FROM PRUEBA Z"),
    QStringLiteral("WHERE Z.GRUPO = 1"),
    QStringLiteral("ORDER BY Z.ID"),
};

// Literals in the column order of the INSERT in initTestCase: id, name, price, FECHA, FECHAENVIO,
// active, group. The values sit on the edges the cases probe: one name in three spellings, NULL
// beside an empty text (8 and 9), 1234.5 beside 1234.6, and the last second of 2 March beside
// midnight of 3 March. Changing one shifts the expected ids of several cases.
const char* const kFilas[] = {
    "1, 'Madrid', 2, '2024-03-01 10:00:00', NULL, 1, 1",
    "2, 'MADRID', 1234.5, '2024-03-02 23:59:59', '2024-03-01 00:00:00', 0, 1",
    "3, 'madrid norte', NULL, '2024-03-03 00:00:00', NULL, 1, 1",
    "4, 'Sevilla', -5, NULL, NULL, 0, 1",
    "5, 'SEVILLA', 0.5, '2024-02-28 12:00:00', NULL, 1, 1",
    "6, 'sevilla', 10, '2024-02-29 00:00:00', NULL, 1, 1",
    "7, 'Ba\"rra', 1234.6, NULL, NULL, 0, 1",
    "8, NULL, NULL, NULL, NULL, 0, 1",
    "9, '', 3, NULL, NULL, 0, 1",
    "10, 'Madrid', 2, '2024-03-01 10:00:00', NULL, 1, 2",  // another group: never listed
};

// An empty text asks for rows without a value. Distinto then has no effect, as the cases below
// show.
CondicionFiltro Texto(const QString& texto, bool distinto = false) {
    CondicionFiltro c;
    c.Origen = QStringLiteral("Z.NOMBREZONA");
    c.Titulo = QStringLiteral("Nombre Zona");
    c.Tipo = TipoCondicion::Texto;
    c.Texto = texto;
    c.Distinto = distinto;
    return c;
}

// The bounds are texts as typed, with a decimal comma. An empty one means no limit on that side,
// and two empty ones ask for nulls.
CondicionFiltro Numero(const QString& desde, const QString& hasta) {
    CondicionFiltro c;
    c.Origen = QStringLiteral("Z.PRECIOKG");
    c.Titulo = QStringLiteral("Precio Kg");
    c.Tipo = TipoCondicion::Numero;
    c.Desde = desde;
    c.Hasta = hasta;
    return c;
}

// Takes the origin as an argument because the cases use FECHA next to FECHAENVIO, whose name
// starts the same. Both bounds are whole days.
CondicionFiltro Fecha(const QString& origen, QDate desde, QDate hasta) {
    CondicionFiltro c;
    c.Origen = origen;
    c.Titulo = QStringLiteral("Fecha");
    c.Tipo = TipoCondicion::Fecha;
    c.FechaDesde = desde;
    c.FechaHasta = hasta;
    return c;
}

CondicionFiltro Logico(bool verdadero) {
    CondicionFiltro c;
    c.Origen = QStringLiteral("Z.ACTIVO");
    c.Titulo = QStringLiteral("Activo");
    c.Tipo = TipoCondicion::Logico;
    c.Verdadero = verdadero;
    return c;
}

}  // namespace

// Lets the test tables carry conditions through addColumn and QFETCH. The macro has to stand
// outside any namespace and before the first such use.
Q_DECLARE_METATYPE(CondicionFiltro)

class TestConstructorFiltro : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void condicion_data();
    void condicion();
    void numeroNoValidoNoAnade();
    void numeroEscrito_data();
    void numeroEscrito();
    void minusculasFijas();
    void lineaDeGrupo_data();
    void lineaDeGrupo();
    void clausulaValida_data();
    void clausulaValida();
    void sqlSinYConFiltro();
    void lineasConCrLf();

private:
    QList<int> Ids(const QStringList& where);

    // Filled once by initTestCase and only read by the tests after it, so their order does not
    // affect the rows.
    std::unique_ptr<testsupport::TempDatabase> base_;
};

void TestConstructorFiltro::initTestCase() {
    base_ = std::make_unique<testsupport::TempDatabase>();
    db::Transaction t(base_->database());
    {
        // Double quoted texts and a DATE with a time of day, as the cases use them, are SQL
        // dialect 1 behaviour. The statement lives in an inner scope, so it is gone before the
        // commit.
        db::Statement s(t, QStringLiteral(
                               "CREATE TABLE PRUEBA (ID INTEGER NOT NULL PRIMARY KEY, "
                               "NOMBREZONA VARCHAR(25), PRECIOKG DOUBLE PRECISION, FECHA DATE, "
                               "FECHAENVIO DATE, ACTIVO SMALLINT, GRUPO INTEGER)"));
        s.execute();
    }
    // The table has to be committed before rows can go into it. The same transaction object is
    // then used again for the inserts.
    t.commit();
    for (const char* fila : kFilas) {
        db::Statement s(t, QStringLiteral("INSERT INTO PRUEBA (ID, NOMBREZONA, PRECIOKG, FECHA, "
                                          "FECHAENVIO, ACTIVO, GRUPO) VALUES (") +
                               QString::fromUtf8(fila) + u')');
        // The text is complete, with no parameters to bind, though it holds colons in the times
        // and a double quote inside 'Ba"rra'.
        s.setVerbatim(true);
        s.execute();
    }
    t.commit();
}

// Runs the list with the WHERE lines inserted and collects the first column. ORDER BY Z.ID fixes
// the order, so the expected ids must be written ascending. Row 10 stays out through the group
// scope of kLista even where it meets the condition.
QList<int> TestConstructorFiltro::Ids(const QStringList& where) {
    db::Transaction t(base_->database());
    db::Statement s(t, SqlConFiltro(kLista, where).join(u'\n'));
    s.execute();
    QList<int> ids;
    while (s.fetch()) ids << s.value(0).toInt();
    t.commit();
    return ids;
}

// Each row gives the WHERE lines before, the condition added, the lines after, the readable line
// and the ids that the whole resulting WHERE lists, not just the new condition. Texts are compared
// exactly, so every blank counts, doubled ones included. In the raw strings the parenthesis right
// before the closing quote is the delimiter and not part of the SQL.
void TestConstructorFiltro::condicion_data() {
    QTest::addColumn<QStringList>("antes");
    QTest::addColumn<CondicionFiltro>("condicion");
    QTest::addColumn<QStringList>("despues");
    QTest::addColumn<QString>("legible");
    QTest::addColumn<QList<int>>("ids");

    // A text is tried as typed, in capitals and in small letters, and * becomes %. Madri* thus
    // finds Madrid, MADRID and madrid norte, while a mixed spelling such as mADRID would match
    // none of the three.
    const QString madri =
        QStringLiteral(R"( AND ( (Z.NOMBREZONA like "Madri%" )  OR (Z.NOMBREZONA like "MADRI%" )  OR (Z.NOMBREZONA like "madri%" )  ) )");
    // Unlike the text group above, this one ends in its parenthesis with no blank after it, so
    // adding to it later meets a different ending.
    const QString nulo =
        QStringLiteral(R"( AND ( (Z.NOMBREZONA IS NULL)  OR (Z.NOMBREZONA= "") ))");
    const QString madrid =
        QStringLiteral(R"( AND ( (Z.NOMBREZONA like "Madrid" )  OR (Z.NOMBREZONA like "MADRID" )  OR (Z.NOMBREZONA like "madrid" )  ) )");
    const QString desde =
        QStringLiteral(R"( AND ( (Z.PRECIOKG >= 1234.5 )  ) )");
    // One whole day, month first, from midnight to its last second.
    const QString envio =
        QStringLiteral(R"( AND ( (Z.FECHAENVIO >= "3/1/2024 00:00:00" )  AND (Z.FECHAENVIO <= "3/1/2024 23:59:59" )  ) )");

    QTest::newRow("texto Igual, nueva")
        << QStringList{} << Texto(QStringLiteral("Madri*")) << QStringList{madri}
        << "Nombre Zona (Madri*) " << QList<int>{1, 2, 3};
    // The group's closing parenthesis moves behind the new conditions, joined with OR, so
    // conditions on one field add rows: 1, 2, 3 and then 4, 5, 6.
    QTest::newRow("texto Igual, a su grupo")
        << QStringList{madri} << Texto(QStringLiteral("Sevilla"))
        << QStringList{QStringLiteral(R"( AND ( (Z.NOMBREZONA like "Madri%" )  OR (Z.NOMBREZONA like "MADRI%" )  OR (Z.NOMBREZONA like "madri%" )    OR (Z.NOMBREZONA like "Sevilla" )  OR (Z.NOMBREZONA like "SEVILLA" )  OR (Z.NOMBREZONA like "sevilla" )  ) )")}
        << "Nombre Zona (Sevilla) " << QList<int>{1, 2, 3, 4, 5, 6};
    // Row 8 holds NULL and row 9 an empty text; both count as having no value.
    QTest::newRow("texto vacio, nueva")
        << QStringList{} << Texto(QString()) << QStringList{nulo} << "Nombre Zona (Valor Nulo) "
        << QList<int>{8, 9};
    QTest::newRow("texto vacio Distinto, igual que Igual")
        << QStringList{} << Texto(QString(), true) << QStringList{nulo}
        << "Nombre Zona (Valor Nulo) " << QList<int>{8, 9};
    // Starts from the ending without a trailing blank and must still open the group: 8 and 9 stay,
    // and 4, 5 and 6 join them.
    QTest::newRow("texto tras Valor Nulo, el grupo se reabre")
        << QStringList{nulo} << Texto(QStringLiteral("Sevilla"))
        << QStringList{QStringLiteral(R"( AND ( (Z.NOMBREZONA IS NULL)  OR (Z.NOMBREZONA= "")  OR (Z.NOMBREZONA like "Sevilla" )  OR (Z.NOMBREZONA like "SEVILLA" )  OR (Z.NOMBREZONA like "sevilla" )  ) )")}
        << "Nombre Zona (Sevilla) " << QList<int>{4, 5, 6, 8, 9};
    // The other way round, nulls added to a text group. Without a wildcard Madrid leaves out row
    // 3, madrid norte.
    QTest::newRow("texto vacio a su grupo")
        << QStringList{madrid} << Texto(QString())
        << QStringList{QStringLiteral(R"( AND ( (Z.NOMBREZONA like "Madrid" )  OR (Z.NOMBREZONA like "MADRID" )  OR (Z.NOMBREZONA like "madrid" )    OR (Z.NOMBREZONA IS NULL)  OR (Z.NOMBREZONA= "") ))")}
        << "Nombre Zona (Valor Nulo) " << QList<int>{1, 2, 8, 9};
    // The typed text is already in small letters, so the first and third spellings are equal and
    // Sevilla in row 4 is not excluded. Row 8 is missing because NOT over a NULL comparison is
    // unknown, not true; the empty text of row 9 passes.
    QTest::newRow("texto Distinto, nueva")
        << QStringList{} << Texto(QStringLiteral("sevilla"), true)
        << QStringList{QStringLiteral(R"( AND NOT( (Z.NOMBREZONA like "sevilla" )  OR (Z.NOMBREZONA like "SEVILLA" )  OR (Z.NOMBREZONA like "sevilla" )  ) )")}
        << "Nombre Zona ((no)sevilla) " << QList<int>{1, 2, 3, 4, 7, 9};
    // One NOT encloses the three spellings. With a NOT on each, joined by OR, Sevilla would pass
    // by differing from SEVILLA. Here 4, 5 and 6 drop out, and row 8 does too since its name is
    // NULL.
    QTest::newRow("texto Distinto a su grupo, el NOT cubre los tres")
        << QStringList{madrid} << Texto(QStringLiteral("Sevilla"), true)
        << QStringList{QStringLiteral(R"( AND ( (Z.NOMBREZONA like "Madrid" )  OR (Z.NOMBREZONA like "MADRID" )  OR (Z.NOMBREZONA like "madrid" )    OR NOT( (Z.NOMBREZONA like "Sevilla" )  OR (Z.NOMBREZONA like "SEVILLA" )  OR (Z.NOMBREZONA like "sevilla" )  )  ) )")}
        << "Nombre Zona ((no)Sevilla) " << QList<int>{1, 2, 3, 7, 9};
    // A double quote would end the SQL literal, so it becomes the one-letter wildcard _, which
    // still matches the quote in row 7. The readable line keeps what was typed.
    QTest::newRow("comilla tecleada")
        << QStringList{} << Texto(QStringLiteral("Ba\"rra"))
        << QStringList{QStringLiteral(R"( AND ( (Z.NOMBREZONA like "Ba_rra" )  OR (Z.NOMBREZONA like "BA_RRA" )  OR (Z.NOMBREZONA like "ba_rra" )  ) )")}
        << "Nombre Zona (Ba\"rra) " << QList<int>{7};
    // A ? becomes _, so the small-letter spelling _evilla finds both Sevilla and sevilla, and
    // _EVILLA finds SEVILLA.
    QTest::newRow("comodin de una letra")
        << QStringList{} << Texto(QStringLiteral("?EVILLA"))
        << QStringList{QStringLiteral(R"( AND ( (Z.NOMBREZONA like "_EVILLA" )  OR (Z.NOMBREZONA like "_EVILLA" )  OR (Z.NOMBREZONA like "_evilla" )  ) )")}
        << "Nombre Zona (?EVILLA) " << QList<int>{4, 5, 6};
    // A different field gets a line of its own, and lines narrow each other through AND: of rows 1
    // and 2, only row 2 reaches 1234.5.
    QTest::newRow("otro campo, otra linea")
        << QStringList{madrid} << Numero(QStringLiteral("1.234,5"), QString())
        << QStringList{madrid, desde} << "Precio Kg (>= 1.234,5) " << QList<int>{2};
    QTest::newRow("logico Verdadero")
        << QStringList{} << Logico(true) << QStringList{QStringLiteral(" AND ( Z.ACTIVO = 1 ) ")}
        << "Activo (Verdadero) " << QList<int>{1, 3, 5, 6};
    // Logical conditions do not join a group. Both lines apply at once, and since no row is 1 and
    // 0 together the list is empty.
    QTest::newRow("logico siempre en linea nueva")
        << QStringList{QStringLiteral(" AND ( Z.ACTIVO = 1 ) ")} << Logico(false)
        << QStringList{QStringLiteral(" AND ( Z.ACTIVO = 1 ) "),
                       QStringLiteral(" AND ( Z.ACTIVO = 0 ) ")}
        << "Activo (Falso) " << QList<int>{};
    // Parentheses mean a negative number, so (5) is written as -5. Both limits are inclusive: row
    // 4 at -5 and row 2 at 1234.5 are in, row 7 at 1234.6 is out, and the null prices of 3 and 8
    // match no range.
    QTest::newRow("numero, los dos limites")
        << QStringList{} << Numero(QStringLiteral("(5)"), QStringLiteral("1.234,5"))
        << QStringList{QStringLiteral(R"( AND ( (Z.PRECIOKG >= -5 )  AND (Z.PRECIOKG <= 1234.5 )  ) )")}
        << "Precio Kg (>= (5) y <=1.234,5) " << QList<int>{1, 2, 4, 5, 6, 9};
    QTest::newRow("numero, solo Hasta")
        << QStringList{} << Numero(QString(), QStringLiteral("0,5"))
        << QStringList{QStringLiteral(R"( AND ( (Z.PRECIOKG <= 0.5 )  ) )")}
        << "Precio Kg (<= 0,5) " << QList<int>{4, 5};
    QTest::newRow("numero, solo Desde") << QStringList{} << Numero(QStringLiteral("1.234,5"), QString())
                                        << QStringList{desde} << "Precio Kg (>= 1.234,5) "
                                        << QList<int>{2, 7};
    // With both limits empty the condition looks for rows without a price instead of being
    // refused.
    QTest::newRow("numero sin limites: nulos")
        << QStringList{} << Numero(QString(), QString())
        << QStringList{QStringLiteral(" AND ( (Z.PRECIOKG IS NULL ) )")}
        << "Precio Kg (Valor Nulo) " << QList<int>{3, 8};
    // The null test joins the group with OR: 2 and 7 reach the limit, 3 and 8 have no price.
    QTest::newRow("numero sin limites a su grupo")
        << QStringList{desde} << Numero(QString(), QString())
        << QStringList{QStringLiteral(R"( AND ( (Z.PRECIOKG >= 1234.5 )    OR (Z.PRECIOKG IS NULL ) ))")}
        << "Precio Kg (Valor Nulo) " << QList<int>{2, 3, 7, 8};
    // The new pair has no parentheses of its own and relies on AND binding tighter than OR: price
    // from 1234.5 (rows 2 and 7), or between -5 and 0 (row 4).
    QTest::newRow("numero, los dos limites a su grupo")
        << QStringList{desde} << Numero(QStringLiteral("-5"), QStringLiteral("0"))
        << QStringList{QStringLiteral(R"( AND ( (Z.PRECIOKG >= 1234.5 )    OR (Z.PRECIOKG >= -5 )  AND (Z.PRECIOKG <= 0 )  ) )")}
        << "Precio Kg (>= -5 y <=0) " << QList<int>{2, 4, 7};
    QTest::newRow("numero, solo Hasta a su grupo")
        << QStringList{desde} << Numero(QString(), QStringLiteral("-5"))
        << QStringList{QStringLiteral(R"( AND ( (Z.PRECIOKG >= 1234.5 )    OR (Z.PRECIOKG <= -5 )  ) )")}
        << "Precio Kg (<= -5) " << QList<int>{2, 4, 7};
    // The upper day runs to 23:59:59, which keeps row 2, stamped at that very second, and leaves
    // out row 3 at midnight of the next day. Without the time, row 2 would be lost.
    QTest::newRow("fecha, nueva")
        << QStringList{} << Fecha(QStringLiteral("Z.FECHA"), QDate(2024, 3, 1), QDate(2024, 3, 2))
        << QStringList{QStringLiteral(R"( AND ( (Z.FECHA >= "3/1/2024 00:00:00" )  AND (Z.FECHA <= "3/2/2024 23:59:59" )  ) )")}
        << "Fecha (>= 3/1/2024 y <=3/2/2024) " << QList<int>{1, 2};
    // Two ranges of one field are alternatives: 28 February adds row 5 at noon but not row 6, at
    // midnight of the 29th.
    QTest::newRow("fecha a su grupo")
        << QStringList{QStringLiteral(R"( AND ( (Z.FECHA >= "3/1/2024 00:00:00" )  AND (Z.FECHA <= "3/2/2024 23:59:59" )  ) )")}
        << Fecha(QStringLiteral("Z.FECHA"), QDate(2024, 2, 28), QDate(2024, 2, 28))
        << QStringList{QStringLiteral(R"( AND ( (Z.FECHA >= "3/1/2024 00:00:00" )  AND (Z.FECHA <= "3/2/2024 23:59:59" )    OR (Z.FECHA >= "2/28/2024 00:00:00" )  AND (Z.FECHA <= "2/28/2024 23:59:59" )  ) )")}
        << "Fecha (>= 2/28/2024 y <=2/28/2024) " << QList<int>{1, 2, 5};
    // The new conditions go before the parenthesis that really closes the group, not the one
    // inside the literal "a)". That literal also holds the sequence that ends a plain raw string,
    // hence the x delimiter.
    QTest::newRow("a su grupo escrito a mano, con ) en un literal detras")
        << QStringList{QStringLiteral(
               R"x( AND ( Z.NOMBREZONA = "Madrid" ) AND Z.NOMBREZONA <> "a)")x")}
        << Texto(QStringLiteral("sevilla"))
        << QStringList{QStringLiteral(
               R"x( AND ( Z.NOMBREZONA = "Madrid" OR (Z.NOMBREZONA like "sevilla" )  OR (Z.NOMBREZONA like "SEVILLA" )  OR (Z.NOMBREZONA like "sevilla" )  )  AND Z.NOMBREZONA <> "a)")x")}
        << "Nombre Zona (sevilla) " << QList<int>{1, 5, 6};
    // The field is named on the line but there is no parenthesised group to extend, so a second
    // line is added and both apply: names with an a or A, except the exact Madrid of row 1.
    QTest::newRow("a su linea escrita a mano sin grupo: linea nueva")
        << QStringList{QStringLiteral(R"( AND Z.NOMBREZONA <> "Madrid")")}
        << Texto(QStringLiteral("*a*"))
        << QStringList{QStringLiteral(R"( AND Z.NOMBREZONA <> "Madrid")"),
                       QStringLiteral(
                           R"( AND ( (Z.NOMBREZONA like "%a%" )  OR (Z.NOMBREZONA like "%A%" )  OR (Z.NOMBREZONA like "%a%" )  ) )")}
        << "Nombre Zona (*a*) " << QList<int>{2, 3, 4, 5, 6, 7};
    // Z.FECHA is the beginning of Z.FECHAENVIO, so a plain text search would put this condition in
    // the wrong group. As separate lines both dates must match, which only row 2 does.
    QTest::newRow("FECHA no entra en el grupo de FECHAENVIO")
        << QStringList{envio}
        << Fecha(QStringLiteral("Z.FECHA"), QDate(2024, 3, 2), QDate(2024, 3, 2))
        << QStringList{envio, QStringLiteral(R"( AND ( (Z.FECHA >= "3/2/2024 00:00:00" )  AND (Z.FECHA <= "3/2/2024 23:59:59" )  ) )")}
        << "Fecha (>= 3/2/2024 y <=3/2/2024) " << QList<int>{2};
}

// Beyond the text itself, the builder's output has to pass the same check as WHERE texts from
// elsewhere and run on the engine. The texts are compared first, so a changed blank is reported
// before the ids are queried.
void TestConstructorFiltro::condicion() {
    QFETCH(QStringList, antes);
    QFETCH(CondicionFiltro, condicion);
    QFETCH(QStringList, despues);
    QFETCH(QString, legible);
    QFETCH(QList<int>, ids);
    const ResultadoCondicion r = AnadirCondicion(condicion, antes);
    QVERIFY(r.Anadida);
    QCOMPARE(r.Where, despues);
    QCOMPARE(r.LineaLegible, legible);
    QVERIFY(ClausulaWhereValida(r.Where));
    QCOMPARE(Ids(r.Where), ids);
}

// A refused bound must leave the WHERE lines as they were and explain itself in Aviso. In the last
// pair the lower bound 3 is valid, but nothing is added, so half a range cannot slip in.
void TestConstructorFiltro::numeroNoValidoNoAnade() {
    const QStringList antes{QStringLiteral(" AND ( Z.ACTIVO = 1 ) ")};
    for (const auto& [desde, hasta] : {std::pair{QStringLiteral("1,2,3"), QString()},
                                       std::pair{QString(), QStringLiteral("1.5")},
                                       std::pair{QStringLiteral("3"), QStringLiteral("x")}}) {
        const ResultadoCondicion r = AnadirCondicion(Numero(desde, hasta), antes);
        QVERIFY(!r.Anadida);
        QCOMPARE(r.Where, antes);
        QVERIFY(r.LineaLegible.isEmpty());
        QVERIFY2(r.Aviso.contains(QStringLiteral("no es un número válido")), qPrintable(r.Aviso));
    }
}

// Converts from the Spanish way of typing numbers, with points for thousands and a comma for
// decimals, to SQL digits. The digits are carried over as text: 1234,50 keeps its final zero,
// which a trip through a floating point value would lose.
void TestConstructorFiltro::numeroEscrito_data() {
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("sql");  // empty: refused
    QTest::newRow("miles y decimales") << "1.234,5" << "1234.5";
    QTest::newRow("sin miles") << "1234,50" << "1234.50";
    QTest::newRow("varios grupos") << "1.234.567" << "1234567";
    QTest::newRow("signo") << "-3,5" << "-3.5";
    QTest::newRow("mas") << "+7" << "7";
    QTest::newRow("parentesis") << "(12,5)" << "-12.5";
    // The exponent letter comes out as a capital, whichever way it was typed.
    QTest::newRow("exponente") << "1,5E3" << "1.5E3";
    QTest::newRow("exponente negativo") << "-2e-2" << "-2E-2";
    // A zero is put in front of a bare decimal part.
    QTest::newRow("solo decimales") << ",5" << "0.5";
    // A point is a thousands separator and must be followed by three digits, so 1.5 is refused
    // instead of being read as 15 or as one and a half.
    QTest::newRow("punto no es decimal") << "1.5" << "";
    QTest::newRow("grupo corto") << "12.34" << "";
    QTest::newRow("dos comas") << "1,2,3" << "";
    QTest::newRow("letras") << "12a" << "";
    QTest::newRow("exponente vacio") << "1e" << "";
    // The minus sign and the parentheses each mean negative; together they are refused.
    QTest::newRow("signo y parentesis") << "-(1)" << "";
    QTest::newRow("blancos dentro") << "1 000" << "";
    QTest::newRow("nada") << "-" << "";
}

void TestConstructorFiltro::numeroEscrito() {
    QFETCH(QString, tecleado);
    QFETCH(QString, sql);
    // A refusal arrives as an empty optional and is turned into an empty text, which is why the
    // refused rows above have an empty second column.
    QCOMPARE(text::plainNumberText(tecleado).value_or(QString()), sql);
}

// Letters with accents, the Ñ and letters outside Latin-1 such as Ÿ and Š must change case too,
// and CAÑA must survive the way down and up again.
void TestConstructorFiltro::minusculasFijas() {
    QCOMPARE(text::lowerSpanish(QStringLiteral("ÁÉÍÓÚÑÜ ABC Ÿ Š")), QStringLiteral("áéíóúñü abc ÿ š"));
    QCOMPARE(text::upperSpanish(text::lowerSpanish(QStringLiteral("CAÑA"))), QStringLiteral("CAÑA"));
}

void TestConstructorFiltro::lineaDeGrupo_data() {
    QTest::addColumn<QStringList>("where");
    QTest::addColumn<QString>("origen");
    QTest::addColumn<int>("linea");
    // The two origins share their first letters, so b contains X.FECHA as text without naming that
    // field.
    const QString a = QStringLiteral(" AND ( (X.FECHA >= \"1/1/2024 00:00:00\" ) ) ");
    const QString b = QStringLiteral(" AND ( (X.FECHAENVIO >= \"1/1/2024 00:00:00\" ) ) ");
    QTest::newRow("la ultima") << QStringList{a, b, a} << "X.FECHA" << 2;
    QTest::newRow("no el prefijo de otra") << QStringList{b} << "X.FECHA" << -1;
    // The character before the match must not belong to a longer name: in AX.FECHA it is a letter,
    // and in the next case a point.
    QTest::newRow("sin alias delante") << QStringList{QStringLiteral(" AND ( (AX.FECHA = 1) ) ")}
                                       << "X.FECHA" << -1;
    QTest::newRow("tras un punto no") << QStringList{QStringLiteral(" AND ( (T.X.FECHA = 1) ) ")}
                                      << "X.FECHA" << -1;
    // Inside quotes the name is only data.
    QTest::newRow("dentro de comillas no")
        << QStringList{QStringLiteral(" AND ( (Y.N like \"X.FECHA\" ) ) ")} << "X.FECHA" << -1;
    // The end of the line ends the name as well. A match does not need a parenthesis; whether
    // there is a group to extend is a separate question.
    QTest::newRow("al final de linea") << QStringList{QStringLiteral("X.FECHA")} << "X.FECHA" << 0;
    // The dollar sign is part of SQL names in this engine, so X.FECHA$ is another field.
    QTest::newRow("seguida de $ no") << QStringList{QStringLiteral("(X.FECHA$ = 1)")} << "X.FECHA"
                                     << -1;
}

void TestConstructorFiltro::lineaDeGrupo() {
    QFETCH(QStringList, where);
    QFETCH(QString, origen);
    QFETCH(int, linea);
    QCOMPARE(LineaDeGrupo(where, origen), linea);
}

// An accepted text ends up between " AND ( 1=1" and " )", as sqlSinYConFiltro shows. These cases
// decide which texts may go there without leaving those parentheses, ending the statement or doing
// more than testing the listed row.
void TestConstructorFiltro::clausulaValida_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valida");
    // Accepted because the surrounding parentheses contain it: the group scope on the WHERE line
    // still applies to every row.
    QTest::newRow("OR libre") << "OR 1=1" << true;
    // The parentheses balance in number, but the first one would close the wrapper and put the OR
    // beside the group scope, listing other groups. Depth must therefore not drop below zero at
    // any point; a final count is not enough.
    QTest::newRow("sale del parentesis") << ") OR (1=1" << false;
    QTest::newRow("segunda sentencia") << "x; DELETE FROM ZONAS_AGENCIAS" << false;
    QTest::newRow("comentario de bloque") << "/*" << false;
    QTest::newRow("comentario de linea") << "AND 1=1 --" << false;
    QTest::newRow("sin cerrar") << "AND (1=1" << false;
    QTest::newRow("comilla sin cerrar") << "AND Z.N = 'abc" << false;
    QTest::newRow("todo dentro de comillas") << "AND Z.N like \") OR (; -- /*\"" << true;
    // A doubled quote continues the literal, so the open parenthesis after it is text and needs no
    // partner.
    QTest::newRow("comilla simple doblada") << "AND Z.N = 'it''s (' " << true;
    QTest::newRow("vacio") << "" << true;
    // what the engine reads outside literals: q-literals hide nothing
    QTest::newRow("q-literal con comilla sale del parentesis")
        << "AND ''''= q'{'}' ) OR ( q'{'}' = ''''" << false;
    // Q'[']' is a whole literal holding one quote. Read without knowing this form, the quotes
    // would pair up differently and ) OR ( would seem to lie inside a text.
    QTest::newRow("q-literal en mayuscula") << "AND ''''= Q'[']' ) OR ( Q'[']' = ''''" << false;
    // With a delimiter that is not a bracket, the same character closes the literal.
    QTest::newRow("q-literal de otro delimitador") << "AND 'x' = q'!'!' ) OR (1=1" << false;
    QTest::newRow("punto y coma tras un q-literal") << "AND q'('')' = '' ; DELETE FROM T" << false;
    QTest::newRow("comentario tras un q-literal") << "AND q'<'>' = '' --" << false;
    // Without its closing }' the q is a plain name and '{' a short text, so the parentheses after
    // it count.
    QTest::newRow("q-literal sin cerrar es un nombre y un texto")
        << "AND q'{' = 1 ) OR ( 1 = 1" << false;
    QTest::newRow("q-literal tras un numero") << "AND 1q'{'}' ) OR ( q'{'}' = ''" << false;
    QTest::newRow("comentario sin cerrar") << "AND 1=1 /* ) OR (" << false;
    QTest::newRow("texto doble sin cerrar") << "AND Z.N = \"abc" << false;
    // reading other rows, stepping generators, changing data
    QTest::newRow("subconsulta") << "AND EXISTS (SELECT 1 FROM RDB$DATABASE)" << false;
    QTest::newRow("subconsulta en minusculas") << "AND Z.N = (select first 1 x from t)" << false;
    // Calling a generator changes it even from a SELECT, and a rollback does not undo that.
    QTest::newRow("GEN_ID") << "AND GEN_ID(GENIDZONAS, 1) > 0" << false;
    // The two words count as a pair whatever blanks stand between them, line breaks included, as
    // the next case checks.
    QTest::newRow("NEXT VALUE") << "AND NEXT  VALUE FOR GENIDZONAS > 0" << false;
    QTest::newRow("NEXT VALUE en dos lineas") << "AND next\nvalue for G > 0" << false;
    QTest::newRow("RDB$SET_CONTEXT")
        << "AND RDB$SET_CONTEXT('USER_SESSION', 'X', 1) = 0" << false;
    // the couriers' users and passwords
    QTest::newRow("contraseña de una mensajería") << "AND AI.PASSWORDWS like \"a%\"" << false;
    // Small letters make no difference to the refusal.
    QTest::newRow("usuario de una mensajería")
        << "AND dropshipping_usuariodws STARTING WITH 'a'" << false;
    QTest::newRow("UNION") << "AND 1=1 UNION ALL" << false;
    QTest::newRow("EXECUTE") << "AND EXECUTE BLOCK" << false;
    for (const char* palabra : {"INSERT", "UPDATE", "DELETE", "MERGE"})
        QTest::newRow(palabra) << QStringLiteral("AND 1=1 %1 x").arg(QLatin1String(palabra))
                               << false;
    // parameter markers: the list has no value for them
    QTest::newRow("marcador ?") << " OR Z.GRUPOEMPRESAS = ?" << false;
    QTest::newRow("parametro con nombre") << "AND Z.GRUPOEMPRESAS = :GRUPO" << false;
    QTest::newRow("marcadores dentro de textos")
        << "AND Z.N = \"?\" OR Z.N = ':X' OR Z.N = q'{?}'" << true;
    // and what stays accepted
    QTest::newRow("literales con lo vetado")
        << "AND Z.N like \"--\" OR Z.N = ';' OR Z.N = \")\" OR Z.N like \"%SELECT%\"" << true;
    // The forbidden words and signs are data inside either kind of q-literal, with capital or
    // small q.
    QTest::newRow("q-literales con lo vetado")
        << "AND Z.N = q'{SELECT ; -- ) /*}' OR Z.N = Q'(UNION)'" << true;
    // Words are compared whole: SELECTED, FECHAUPDATE and GEN_IDS merely contain forbidden ones.
    QTest::newRow("palabras que solo contienen las vetadas")
        << "AND Z.SELECTED = 1 AND Z.FECHAUPDATE IS NULL AND Z.NEXT = 1 AND Z.GEN_IDS = 2" << true;
    // NEXT and VALUE are refused only as a pair, so fields with those names remain usable.
    QTest::newRow("NEXT sin VALUE") << "AND Z.NEXT = 1 AND Z.VALUE = 2" << true;
}

void TestConstructorFiltro::clausulaValida() {
    QFETCH(QString, texto);
    QFETCH(bool, valida);
    QCOMPARE(ClausulaWhereValida(texto), valida);
}

// Filter lines go between the WHERE line and the final ORDER BY. The 1=1 gives the first line's
// leading AND something to join, and the parentheses keep an OR in the filter from widening the
// scope.
void TestConstructorFiltro::sqlSinYConFiltro() {
    const QStringList where{QStringLiteral(" AND ( Z.ACTIVO = 1 ) ")};
    const QStringList con = SqlConFiltro(kLista, where);
    QCOMPARE(con, (QStringList{kLista[0], kLista[1], kLista[2], QStringLiteral(" AND ( 1=1"),
                               where[0], QStringLiteral(" )"), kLista[3]}));
    // Taking the filter off must give back the original list, and adding an empty one must not
    // insert the wrapper.
    QCOMPARE(SqlSinFiltro(con), kLista);
    QCOMPARE(SqlConFiltro(kLista, {}), kLista);
    // "WHERE" inside a word is no WHERE line
    const QStringList otra{QStringLiteral("SELECT A"), QStringLiteral("FROM NOWHERE_T"),
                           QStringLiteral("  WHERE A = 1"), QStringLiteral("X"),
                           QStringLiteral("ORDER BY A")};
    // The WHERE line is found despite its leading blanks, while NOWHERE_T is passed over. What
    // lies between that line and the last, here X, is removed.
    QCOMPARE(SqlSinFiltro(otra), (QStringList{otra[0], otra[1], otra[2], otra[4]}));
}

// Joining ends every line with CR LF, the last one included, and splitting does not turn that
// final ending into an extra empty line. Splitting accepts a bare LF too, and an empty list and an
// empty text correspond to each other.
void TestConstructorFiltro::lineasConCrLf() {
    QCOMPARE(UnirLineas({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a\r\nb\r\n"));
    QCOMPARE(UnirLineas({}), QString());
    QCOMPARE(PartirLineas(QStringLiteral("a\r\nb\r\n")), (QStringList{"a", "b"}));
    QCOMPARE(PartirLineas(QStringLiteral("a\nb")), (QStringList{"a", "b"}));
    QCOMPARE(PartirLineas(QString()), QStringList());
}

QTEST_MAIN(TestConstructorFiltro)
#include "tst_constructorfiltro.moc"
