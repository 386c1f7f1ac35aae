// The templates' expression language read and evaluated on its own (no database): what it
// computes, where a text that does not parse fails, and how queries, calculated fields and the
// printer are written in the template and read back.
#include "platform/report/expression.h"
#include "platform/report/layout.h"
#include "platform/report/model.h"
#include "platform/report/query.h"

#include <QDateTime>
#include <QtTest>

using namespace report;

namespace {

// Field source for evaluar: four known fields of a, and an invalid QVariant, the language's null,
// for any other name. The date is fixed in UTC so the machine's time zone plays no part.
QVariant campoPrueba(const QString& origen) {
    if (origen == u"a.IMPORTE") return 1234.5;
    if (origen == u"a.CERO") return 0.0;
    if (origen == u"a.NOMBRE") return QStringLiteral("Peña");
    if (origen == u"a.FECHA") return QDateTime(QDate(2026, 1, 31), QTime(0, 0), Qt::UTC);
    return {};  // a.NULO and the rest
}

// Runs the whole path from text to printed text: parse, evaluate, expressionText. A text that does
// not parse throws ExpressionError out of here instead of returning empty.
QString evaluar(const QString& texto) {
    ExprContext cx;
    cx.field = campoPrueba;
    cx.calculated = [](const QString& n) -> QVariant {
        return n == u"DOBLE" ? QVariant(2.0) : QVariant();
    };
    // 10 whatever the argument, so the SUMA rows show that the call reaches this hook, not that
    // anything is added up.
    cx.sum = [](const ExprNode&) -> QVariant { return 10.0; };
    return expressionText(evaluate(Expression::parse(texto), cx));
}

}  // namespace

class TestExpresiones : public QObject {
    Q_OBJECT

private slots:
    void valores_data();
    void valores();
    void errores_data();
    void errores();
    void referenciasYSumas();
    void plantillaConConsultasYCalculados();
    void lectorRechaza_data();
    void lectorRechaza();
    void faltasDeLaPlantilla_data();
    void faltasDeLaPlantilla();
    void anidamientoLimitado_data();
    void anidamientoLimitado();
};

// Expected texts are in Spanish form, with a decimal comma and Sí or No for booleans; an empty one
// stands for null.
void TestExpresiones::valores_data() {
    QTest::addColumn<QString>("expresion");
    QTest::addColumn<QString>("texto");
    QTest::newRow("suma y producto") << "1 + 2 * 3" << "7";
    QTest::newRow("paréntesis") << "(1 + 2) * 3" << "9";
    QTest::newRow("división decimal") << "7 / 2" << "3,5";
    // Division by zero yields null rather than an error or infinity.
    QTest::newRow("entre cero es nulo") << "7 / a.CERO" << "";
    // The minus binds to the field alone: -1234.5 + 0.5 = -1234, where negating the whole sum
    // would give -1235.
    QTest::newRow("menos unario") << "-a.IMPORTE + 0.5" << "-1234";
    QTest::newRow("campo") << "a.IMPORTE * 2" << "2469";
    QTest::newRow("nulo en la suma") << "a.NULO + 1" << "";
    QTest::newRow("texto por número es nulo") << "a.NOMBRE * 2" << "";
    QTest::newRow("unir textos y números") << "a.NOMBRE & \" \" & a.IMPORTE & '!'"
                                           << "Peña 1234,5!";
    QTest::newRow("comillas dobladas") << "\"di \"\"sí\"\"\"" << "di \"sí\"";
    // Joining treats null as an empty text, while arithmetic passes it on, as in a.NULO + 1.
    QTest::newRow("nulo se une vacío") << "\"[\" & a.NULO & \"]\"" << "[]";
    QTest::newRow("comparación") << "a.IMPORTE > 1000" << "Sí";
    QTest::newRow("comparación de textos") << "a.NOMBRE = \"Peña\"" << "Sí";
    QTest::newRow("distinto") << "1 <> 1" << "No";
    QTest::newRow("IF verdadero") << "IF(a.IMPORTE >= 1234.5, \"alto\", \"bajo\")" << "alto";
    // A null condition counts as false, so the third argument is taken.
    QTest::newRow("IF con nulo") << "IF(a.NULO, 1, 2)" << "2";
    // The pattern is written with comma for thousands and point for decimals, but the output swaps
    // them: 1234.5 * 1000 prints as 1.234.500,00.
    QTest::newRow("formato de número") << "FORMATO(a.IMPORTE * 1000, \"#,##0.00\")"
                                       << "1.234.500,00";
    QTest::newRow("formato de fecha") << "FORMATO(a.FECHA, \"dd/mm/yyyy\")" << "31/01/2026";
    QTest::newRow("fecha sin formato") << "a.FECHA" << "31/01/2026";
    // A name without a dot is looked up among the calculated fields: DOBLE is 2, times 3 gives 6.
    QTest::newRow("campo calculado") << "DOBLE * 3" << "6";
    QTest::newRow("suma de la banda") << "SUMA(a.IMPORTE) & \" €\"" << "10 €";
    QTest::newRow("funciones sin mayúsculas") << "if(1 < 2, suma(a.IMPORTE), 0)" << "10";
}

void TestExpresiones::valores() {
    QFETCH(QString, expresion);
    QFETCH(QString, texto);
    QCOMPARE(evaluar(expresion), texto);
}

// Positions count from 1, and a value or parenthesis missing at the end is placed one past the
// last character: the three characters of "1 +" give 4.
void TestExpresiones::errores_data() {
    QTest::addColumn<QString>("expresion");
    QTest::addColumn<int>("posicion");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("vacía") << "  " << 3 << "la expresión está vacía";
    QTest::newRow("falta valor") << "1 +" << 4 << "falta un valor al final";
    QTest::newRow("dos operadores") << "1 * / 2" << 5 << "carácter no esperado \"/\"";
    QTest::newRow("paréntesis abierto") << "(1 + 2" << 7 << "falta el paréntesis de cierre";
    // An unclosed text is reported at its opening quote, the 12th character, not at the end where
    // the lack is noticed.
    QTest::newRow("texto sin cerrar") << "a.NOMBRE & \"abc" << 12 << "falta cerrar el texto";
    QTest::newRow("función desconocida") << "SYSTEM(\"rm\")" << 1
                                         << "función desconocida \"SYSTEM\"";
    // Position 8 is the closing parenthesis, where the comma before a third argument was due.
    QTest::newRow("faltan argumentos") << "IF(1, 2)" << 8
                                       << "IF lleva 3 argumentos separados por comas";
    QTest::newRow("sobra texto") << "1 2" << 3 << "sobra \"2\"";
    QTest::newRow("punto sin campo") << "a. + 1" << 3
                                     << "falta el nombre del campo tras el punto";
    QTest::newRow("decimal a medias") << "3. + 1" << 3 << "falta la parte decimal del número";
    QTest::newRow("punto y coma") << "1; 2" << 2 << "sobra \"; 2\"";
}

void TestExpresiones::errores() {
    QFETCH(QString, expresion);
    QFETCH(int, posicion);
    QFETCH(QString, motivo);
    try {
        Expression::parse(expresion);
        QFAIL("se leyó");
    } catch (const ExpressionError& e) {
        QCOMPARE(e.reason(), motivo);
        QCOMPARE(e.position(), posicion);
        QCOMPARE(e.message(), QStringLiteral("Error en la expresión, posición %1: %2")
                                  .arg(posicion)
                                  .arg(motivo));
    }
}

void TestExpresiones::referenciasYSumas() {
    const Expression e =
        Expression::parse(QStringLiteral("IF(TOTAL > 0, SUMA(q.A) & q.B, SUMA(q.A * 2))"));
    const auto r = e.references();
    // Each appearance counts, repeats and those inside SUMA included: TOTAL, q.A, q.B and q.A
    // again.
    QCOMPARE(int(r.size()), 4);
    QCOMPARE(r[0].name, QStringLiteral("TOTAL"));
    QVERIFY(r[0].calculated);
    QCOMPARE(r[0].position, 4);
    QCOMPARE(r[1].name, QStringLiteral("q.A"));
    QVERIFY(!r[1].calculated);
    QCOMPARE(int(e.sums().size()), 2);
}

// Writes a template with awkward values, reads it back and writes it again; both the objects and
// the bytes must match, so nothing is lost and the output is stable.
void TestExpresiones::plantillaConConsultasYCalculados() {
    Report r;
    r.name = QStringLiteral("Libre");
    r.dataset = QStringLiteral("q1");
    r.printer.printer = QStringLiteral("Láser & <Planta 2>");
    Query q;
    q.name = QStringLiteral("q1");
    // XML turns raw line breaks and tabs in an attribute into spaces, so the SQL comes back equal
    // only if the writer escapes them as well as the quotes and angle brackets.
    q.sql = QStringLiteral("SELECT A, \"b\" FROM T\r\nWHERE X = :X AND Y < '<&>'\n\tAND Z = :Z");
    q.params = {{QStringLiteral("X"), ParamKind::Field, QStringLiteral("Rx.ID")},
                {QStringLiteral("Z"), ParamKind::Number, QStringLiteral("1.234,5")}};
    r.queries = {q};
    r.calculated = {{QStringLiteral("C"), QStringLiteral("q1.A & \"<€>\"")}};
    Band b;
    Element e;
    e.kind = ElementKind::Field;
    e.expression = QStringLiteral("C & '\"'");
    b.elements = {e};
    r.bands = {b};
    const QByteArray bytes = write(r);
    QCOMPARE(read(bytes), r);
    QCOMPARE(write(read(bytes)), bytes);
    // a template without them keeps the bytes it had
    Report sin = r;
    sin.queries.clear();
    sin.calculated.clear();
    sin.printer = {};
    sin.bands[0].elements[0].expression.clear();
    // Parts left empty must be absent, not written as empty tags or attributes; the searches run
    // over all the bytes, so the element's expression had to be cleared too.
    const QByteArray antes = write(sin);
    QVERIFY(!antes.contains("printer"));
    QVERIFY(!antes.contains("query"));
    QVERIFY(!antes.contains("expression"));
}

void TestExpresiones::lectorRechaza_data() {
    QTest::addColumn<QByteArray>("dentro");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("copias") << QByteArray("<printer name=\"A\" copies=\"2\"/>")
                            << "Valor no válido en la plantilla: copies=\"2\" (en <printer>)";
    QTest::newRow("bandeja") << QByteArray("<printer name=\"A\" bin=\"2\"/>")
                             << "Valor no válido en la plantilla: bin=\"2\" (en <printer>)";
    QTest::newRow("doble cara") << QByteArray("<printer name=\"A\" duplex=\"1\"/>")
                                << "Valor no válido en la plantilla: duplex=\"1\" (en <printer>)";
    QTest::newRow("tipo de parámetro")
        << QByteArray("<query name=\"q\" sql=\"S\"><param name=\"P\" kind=\"guion\"/></query>")
        << "Valor no válido en la plantilla: kind=\"guion\" (en <param>)";
    QTest::newRow("consulta sin nombre") << QByteArray("<query sql=\"S\"/>")
                                         << "Valor no válido en la plantilla: name=\"\" (en <query>)";
    QTest::newRow("guion en la consulta")
        << QByteArray("<query name=\"q\" sql=\"S\" script=\"x\"/>")
        << "Atributo desconocido en la plantilla: script (en <query>)";
}

void TestExpresiones::lectorRechaza() {
    QFETCH(QByteArray, dentro);
    QFETCH(QString, mensaje);
    // An empty report gives a valid template to start from; the fragment goes in as the last child
    // of the root, so it is the only thing the reader can object to.
    QByteArray bytes = write(Report());
    bytes.replace("</report>", dentro + "</report>");
    try {
        read(bytes);
        QFAIL("se leyó");
    } catch (const FormatError& e) {
        QCOMPARE(e.message(), mensaje);
    }
}

void TestExpresiones::faltasDeLaPlantilla_data() {
    QTest::addColumn<QString>("calculado");
    QTest::addColumn<QString>("parametro");
    QTest::addColumn<QString>("falta");
    QTest::newRow("ninguna") << "q.A + 1" << "31/01/2026" << "";
    // Well formed as text, but February has no 31st.
    QTest::newRow("fecha mala") << "q.A" << "31/02/2026"
                                << "El parámetro D de la consulta q no es una fecha: \"31/02/2026\"";
    QTest::newRow("no se lee") << "q.A +" << "31/01/2026"
                               << "Campo calculado C: error en la expresión, posición 6: falta un "
                                  "valor al final";
    // The position is counted within the calculated field's own expression: OTRO starts at its 7th
    // character.
    QTest::newRow("calculado que no existe")
        << "q.A + OTRO" << "31/01/2026"
        << "Campo calculado C: error en la expresión, posición 7: el campo calculado \"OTRO\" no "
           "existe";
    QTest::newRow("se usa a sí mismo") << "C + 1" << "31/01/2026"
                                       << "El campo calculado C se usa a sí mismo.";
}

// templateFault returns the fault as text instead of throwing. Only the calculated field and the
// value of D vary, so the rest of the template stays the same for each row.
void TestExpresiones::faltasDeLaPlantilla() {
    QFETCH(QString, calculado);
    QFETCH(QString, parametro);
    QFETCH(QString, falta);
    Report r;
    Query q;
    q.name = QStringLiteral("q");
    q.sql = QStringLiteral("SELECT A FROM T WHERE F = :D");
    q.params = {{QStringLiteral("D"), ParamKind::Date, parametro}};
    r.queries = {q};
    r.calculated = {{QStringLiteral("C"), calculado}};
    QCOMPARE(templateFault(r), falta);
}

// Expressions nested 100,000 deep, with or without parentheses, are refused naming their
// calculated field, by the designer's check and by the layout, before anything recurses that
// deep; one at the limit still reads and evaluates.
void TestExpresiones::anidamientoLimitado_data() {
    QTest::addColumn<QString>("expresion");
    QTest::addColumn<bool>("cabe");
    const int n = 100000;
    QTest::newRow("paréntesis") << QString(n, u'(') + u'1' + QString(n, u')') << false;
    // Without parentheses the depth still grows: each +1 in the chain counts as one more level
    // over the sum so far.
    QTest::newRow("sumas en cadena") << QStringLiteral("1") + QStringLiteral("+1").repeated(n)
                                     << false;
    QTest::newRow("menos unarios") << QString(n, u'-') + u'1' << false;
    QTest::newRow("textos unidos") << QStringLiteral("'a'") + QStringLiteral("&'a'").repeated(n)
                                   << false;
    QTest::newRow("IF anidados") << QStringLiteral("IF(1,").repeated(n) + u'1' +
                                        QStringLiteral(",2)").repeated(n)
                                 << false;
    QTest::newRow("SUMA anidadas") << QStringLiteral("SUMA(").repeated(n) + u'1' + QString(n, u')')
                                   << false;
    // The value itself takes a level, hence the minus one: with a limit of 3, ((1)) would fit, and
    // so would 1+1+1 in the next row.
    QTest::newRow("en el límite") << QString(kMaxExpressionDepth - 1, u'(') + QStringLiteral("1") +
                                         QString(kMaxExpressionDepth - 1, u')')
                                  << true;
    QTest::newRow("cadena en el límite")
        << QStringLiteral("1") + QStringLiteral("+1").repeated(kMaxExpressionDepth - 1) << true;
}

void TestExpresiones::anidamientoLimitado() {
    QFETCH(QString, expresion);
    QFETCH(bool, cabe);
    Report r;
    r.calculated = {{QStringLiteral("HONDO"), expresion}};
    Band b;
    Element e;
    e.kind = ElementKind::Field;
    // The element only names the calculated field, so layout meets the deep text through HONDO and
    // must name it in its error.
    e.expression = QStringLiteral("HONDO");
    b.elements = {e};
    r.bands = {b};
    const QString falta = templateFault(r);
    QString enLayout;
    try {
        // layout throws where templateFault returns its message; enLayout stays empty when the
        // layout succeeds.
        layout(r, Binding());
    } catch (const LayoutError& error) {
        enLayout = error.message();
    }
    if (cabe) {
        QCOMPARE(falta, QString());
        QCOMPARE(enLayout, QString());
        // Being accepted by both checks is not enough: the expression has to evaluate to something
        // too.
        QVERIFY(!evaluar(expresion).isEmpty());
        return;
    }
    const QString motivo = QStringLiteral("la expresión anida más de %1 niveles").arg(kMaxExpressionDepth);
    for (const QString& m : {falta, enLayout}) {
        // The position differs from row to row, so only the text around it is compared; left(200)
        // keeps a failure from filling the log with a huge expression.
        QVERIFY2(m.startsWith(QStringLiteral("Campo calculado HONDO: error en la expresión, "
                                             "posición ")),
                 qPrintable(m.left(200)));
        QVERIFY2(m.endsWith(motivo), qPrintable(m.left(200)));
        // The expression can run to hundreds of thousands of characters, so the message must not
        // quote it.
        QVERIFY(m.size() < 200);
    }
}

QTEST_MAIN(TestExpresiones)
#include "tst_expresiones.moc"
