// The shipment window's selection statements, run on the sample database, the courier-button
// rule and the listed weight.
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "shipments/seleccionexpediciones.h"
#include "support/entornoexpediciones.h"

#include <QtTest>

#include <memory>

// Checks the two statements that select shipments, one for delivery notes and one for returns,
// first as text and then by running them. A case is a CriteriosSeleccion value, which this macro
// lets QtTest carry as a data column, and ConstruirSQLSeleccion turns it into a pair of line
// lists. The text tests compare the lines after the joins; the execution tests compare the
// shipment ids read through one helper. The environment holding the database is built once before
// the tests and shared by those that query it. The button and weight rules are plain functions and
// need no database.
Q_DECLARE_METATYPE(CriteriosSeleccion)

namespace {

// The lines after the last join: the conditions and the order.
QStringList condiciones(const QStringList& sentencia) {
    // Searches backwards so that the last join is the one that counts. With no join line the index
    // reaches 0 and the whole list comes back; an empty list gives an empty list.
    qsizetype i = sentencia.size();
    while (i > 0 && !sentencia.at(i - 1).contains(QStringLiteral(" JOIN "))) --i;
    return sentencia.mid(i);
}

// Fields not set here keep the struct's defaults, so a case starts from these criteria and adds
// its own filters afterwards. Both kinds of document are listed unless the caller says otherwise.
CriteriosSeleccion criterios(int modo, int tipo, int documentos = ListarAmbos) {
    CriteriosSeleccion c;
    c.Modo = modo;
    c.TipoAlbaran = tipo;
    c.AlbaranesORma = documentos;
    return c;
}

}  // namespace

class TestSeleccionExpediciones : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void lineasDeCondicion_data();
    void lineasDeCondicion();
    void columnasDeLasSentencias();
    void expedicionesDevueltas_data();
    void expedicionesDevueltas();

    void botonesMensajeria_data();
    void botonesMensajeria();
    void pesoListado_data();
    void pesoListado();

private:
    QList<int> ejecutar(const QStringList& sentencia);
    // Created in initTestCase and released in cleanupTestCase, so a change committed by one test
    // would be seen by the tests after it.
    std::unique_ptr<testsupport::EntornoExpediciones> e_;
};

void TestSeleccionExpediciones::initTestCase() {
    e_ = std::make_unique<testsupport::EntornoExpediciones>();
}

void TestSeleccionExpediciones::cleanupTestCase() { e_.reset(); }

// Returns the shipment ids in the order the database delivers them, without sorting, so the
// statement's own ORDER BY is under test too. The statement is closed before its transaction is
// committed.
QList<int> TestSeleccionExpediciones::ejecutar(const QStringList& sentencia) {
    db::Transaction t(e_->host().database());
    db::Statement s(t, sentencia.join(QLatin1Char('\n')));
    // The company is the one value left as a parameter. Client, agency, warehouse and dates are
    // written into the text, so nothing else has to be bound.
    s.setParam(QStringLiteral("parEmpresa"), 1);
    s.execute();
    QList<int> ids;
    while (s.fetch()) ids << s.valueByName(QStringLiteral("IDALBARANESVENTA_AUX")).toInt();
    s.close();
    t.commit();
    return ids;
}

void TestSeleccionExpediciones::lineasDeCondicion_data() {
    QTest::addColumn<CriteriosSeleccion>("c");
    QTest::addColumn<QStringList>("albaranes");
    QTest::addColumn<QStringList>("rma");
    const QString donde =
        "WHERE((AUX.EMPRESA = :parEmpresa) AND (AUX.AGENCIATRANSPORTE IS NOT NULL))";
    const QString orden = "ORDER BY AUX.IDALBARANESVENTA_AUX;";

    // With both states accepted, the delivery-note statement also takes a null state, which keeps
    // labels that have no delivery note. The returns statement has no null alternative.
    QTest::newRow("por defecto")
        << criterios(ModoPendienteEnviar, EstadoAmbos)
        << QStringList{donde, "AND (AUX.ES_RMA = '0')", "AND (AUX.STATUSENVIO = '0')",
                       "AND ((AV.ESTADO = 'C') OR (AV.ESTADO = 'F') OR (AV.ESTADO IS Null))",
                       orden}
        << QStringList{donde, "AND (AUX.ES_RMA = '1')", "AND (AUX.STATUSENVIO = '0')",
                       "AND ((CABRMACLI.ESTADO = 'P') OR (CABRMACLI.ESTADO = 'C'))", orden};

    // Sets the client, date, agency, warehouse and weight filters together, which also fixes the
    // order of their lines. The same closed state becomes 'C' for a delivery note but 'P' for a
    // return, and the document date is compared with AUX.FECHA in one statement and with
    // CABRMACLI.FECHAALTA in the other.
    CriteriosSeleccion todo = criterios(ModoConfirmadas, EstadoCerrados);
    todo.IdCliente = 1;
    // Dates are expected as month/day/year without padding, so 1 March 2024 reads 3/1/2024. The
    // upper bound gets 23:59:59 to take in the whole last day.
    todo.FechaEnvio = {false, true, QDate(2024, 3, 1), QDate(2024, 3, 15)};
    todo.FechaDocumento = {false, true, QDate(2024, 2, 5), QDate(2024, 12, 31)};
    todo.SeleccionarAgencia = true;
    todo.IdAgencia = 5;
    todo.SeleccionarAlmacen = true;
    todo.IdAlmacen = 1;
    todo.Peso = ConPeso;
    QTest::newRow("todas las condiciones")
        << todo
        << QStringList{donde, "AND (AUX.ES_RMA = '0')", "AND (AUX.STATUSENVIO = '1')",
                       "AND (AV.ESTADO = 'C')", "AND (Aux.CLIENTE = 1)",
                       "AND (AUX.FECHAENVIO >= '3/1/2024')",
                       "AND (AUX.FECHAENVIO <= '3/15/2024 23:59:59')",
                       "AND (AUX.FECHA >= '2/5/2024')", "AND (AUX.FECHA <= '12/31/2024 23:59:59')",
                       "AND (AUX.AGENCIATRANSPORTE = '5')", "AND (AUX.ALMACEN = '1')",
                       "AND (AUX.PESO > 0.0)", orden}
        << QStringList{donde, "AND (AUX.ES_RMA = '1')", "AND (AUX.STATUSENVIO = '1')",
                       "AND (CABRMACLI.ESTADO = 'P')", "AND (Aux.CLIENTE = 1)",
                       "AND (AUX.FECHAENVIO >= '3/1/2024')",
                       "AND (AUX.FECHAENVIO <= '3/15/2024 23:59:59')",
                       "AND (CABRMACLI.FECHAALTA >= '2/5/2024')",
                       "AND (CABRMACLI.FECHAALTA <= '12/31/2024 23:59:59')",
                       "AND (AUX.AGENCIATRANSPORTE = '5')", "AND (AUX.ALMACEN = '1')",
                       "AND (AUX.PESO > 0.0)", orden};

    // ModoTodo adds no STATUSENVIO line. The invoiced state is 'F' for a delivery note and 'C' for
    // a return, the letter that means closed in the other statement, and a null weight counts as
    // no weight.
    CriteriosSeleccion sinPeso = criterios(ModoTodo, EstadoFacturados);
    sinPeso.Peso = SinPeso;
    // a range whose group is disabled does not apply
    sinPeso.FechaEnvio = {false, false, QDate(2024, 3, 1), QDate(2024, 3, 15)};
    QTest::newRow("todo, facturados, sin peso")
        << sinPeso
        << QStringList{donde, "AND (AUX.ES_RMA = '0')", "AND (AV.ESTADO = 'F')",
                       "AND ((AUX.PESO IS NULL) OR (AUX.PESO <= 0.0))", orden}
        << QStringList{donde, "AND (AUX.ES_RMA = '1')", "AND (CABRMACLI.ESTADO = 'C')",
                       "AND ((AUX.PESO IS NULL) OR (AUX.PESO <= 0.0))", orden};
}

// Compares whole lists, so the order, the spelling and even the letter case of a line matter:
// Aux.CLIENTE and IS Null are expected exactly so.
void TestSeleccionExpediciones::lineasDeCondicion() {
    QFETCH(CriteriosSeleccion, c);
    QFETCH(QStringList, albaranes);
    QFETCH(QStringList, rma);
    const SentenciasSeleccion s = ConstruirSQLSeleccion(c);
    QCOMPARE(condiciones(s.Albaranes), albaranes);
    QCOMPARE(condiciones(s.RMA), rma);
}

void TestSeleccionExpediciones::columnasDeLasSentencias() {
    const SentenciasSeleccion s = ConstruirSQLSeleccion(CriteriosSeleccion());
    QCOMPARE(s.Albaranes.first(),
             QString("SELECT AUX.IDALBARANESVENTA_AUX, AUX.AGENCIATRANSPORTE, AUX.ALBARANVENTA, "
                     "AUX.ALMACEN,"));
    QVERIFY(s.Albaranes.contains("FROM ALBARANESVENTA_AUX AUX"));
    QVERIFY(s.RMA.contains("FROM ALBARANESVENTA_AUX AUX"));
    // the returns statement names the e-mail before the country code
    const QString rma = s.RMA.join(' ');
    QVERIFY(rma.indexOf("C.EMAIL1 AS EmailCliente") < rma.indexOf("C.nif_codigopais"));
    const QString albaranes = s.Albaranes.join(' ');
    QVERIFY(albaranes.indexOf("C.EMAIL1 AS EmailCliente") > albaranes.indexOf("C.nif_codigopais"));
    // every column the list reads is there, under the name it reads
    db::Transaction t(e_->host().database());
    // Both statements must offer the same names. The lookup follows execute() without fetching a
    // row, so it does not depend on the sample data having a match.
    for (const QStringList& sentencia : {s.Albaranes, s.RMA}) {
        db::Statement st(t, sentencia.join('\n'));
        st.setParam("parEmpresa", 1);
        st.execute();
        for (const char* c : {"IDALBARANESVENTA_AUX", "CODIGOSERIE", "NOMBREAGENCIA",
                              "CPALMACENORIGEN", "CODIGOPRODUCTO_SEUR", "NOMBREPRODUCTO_SEUR",
                              "DESTINATARIO_FRECUENCIA", "REEMBOLSO_IMPORTE", "NOMBRECLIENTE",
                              "TELEFONO2PROVEEDOR", "PAISPROVEEDOR"})
            QVERIFY2(st.columnIndex(c) >= 0, c);
        st.close();
    }
    t.commit();
}

// The expected numbers identify delivery notes and returns of the sample data, not shipments; the
// test translates them into shipment ids.
void TestSeleccionExpediciones::expedicionesDevueltas_data() {
    QTest::addColumn<CriteriosSeleccion>("c");
    QTest::addColumn<QList<int>>("albaranes");  // delivery notes; 0: the label without one
    QTest::addColumn<QList<int>>("rma");

    QTest::newRow("pendientes") << criterios(ModoPendienteEnviar, EstadoAmbos)
                                << QList<int>{1, 2, 4, 6, 9, 0} << QList<int>{1, 2};
    QTest::newRow("confirmadas") << criterios(ModoConfirmadas, EstadoAmbos)
                                 << QList<int>{3, 5, 7, 8} << QList<int>{};
    // The label without a delivery note drops out here: its state is null, and the closed filter
    // asks for 'C' with no null alternative.
    QTest::newRow("cerrados") << criterios(ModoTodo, EstadoCerrados)
                              << QList<int>{1, 2, 4, 5, 6, 7, 9} << QList<int>{2};
    CriteriosSeleccion cliente = criterios(ModoTodo, EstadoAmbos);
    cliente.IdCliente = 1;
    QTest::newRow("cliente 1") << cliente << QList<int>{1, 2, 4, 5, 8} << QList<int>{1};
    CriteriosSeleccion envio = criterios(ModoTodo, EstadoAmbos);
    // the upper bound's ":59" is text, not a parameter; 18:00 on the last day is inside
    envio.FechaEnvio = {false, true, QDate(2024, 2, 2), QDate(2024, 2, 7)};
    QTest::newRow("fecha de envío") << envio << QList<int>{3, 5, 8} << QList<int>{};
    CriteriosSeleccion alta = criterios(ModoTodo, EstadoAmbos);
    // The same day at both ends selects that whole day, from 2/10/2024 up to 2/10/2024 23:59:59.
    alta.FechaDocumento = {false, true, QDate(2024, 2, 10), QDate(2024, 2, 10)};
    QTest::newRow("fecha de la devolución") << alta << QList<int>{} << QList<int>{1};
    CriteriosSeleccion sinPeso = criterios(ModoTodo, EstadoAmbos);
    sinPeso.Peso = SinPeso;
    sinPeso.SeleccionarAgencia = true;
    sinPeso.IdAgencia = 5;
    QTest::newRow("agencia 5 sin peso") << sinPeso << QList<int>{} << QList<int>{2};
    CriteriosSeleccion almacen = criterios(ModoConfirmadas, EstadoAmbos);
    almacen.SeleccionarAlmacen = true;
    almacen.IdAlmacen = 2;
    QTest::newRow("otro almacén") << almacen << QList<int>{} << QList<int>{};
}

void TestSeleccionExpediciones::expedicionesDevueltas() {
    QFETCH(CriteriosSeleccion, c);
    QFETCH(QList<int>, albaranes);
    QFETCH(QList<int>, rma);
    QList<int> esperadas;
    for (int a : albaranes)
        esperadas << (a == 0 ? e_->valor("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                                         "WHERE PROVEEDOR = 1").toInt()
                             : e_->expedicionDeAlbaran(a));
    // The statement orders by shipment id, whereas the data lists the label without a delivery
    // note last, wherever its id falls. Sorting brings the expected ids into the statement's
    // order.
    std::sort(esperadas.begin(), esperadas.end());
    QList<int> esperadasRma;
    // These ids are not sorted, so a case has to list its returns in the order of their shipment
    // ids.
    for (int r : rma) esperadasRma << e_->expedicionDeRMA(r);
    const SentenciasSeleccion s = ConstruirSQLSeleccion(c);
    QCOMPARE(ejecutar(s.Albaranes), esperadas);
    QCOMPARE(ejecutar(s.RMA), esperadasRma);
}

// Case and doubled blanks in the name do not matter. An MRW name wins over the integration number:
// SEUR MRW with 1 enables MRW and not SEUR. Correos does not exclude SEUR, so CORREOS EXPRESS with
// 3 enables both.
void TestSeleccionExpediciones::botonesMensajeria_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<int>("integracion");
    QTest::addColumn<bool>("seur");
    QTest::addColumn<bool>("correos");
    QTest::addColumn<bool>("mrw");
    QTest::newRow("mrw en minúsculas") << "mrw" << 0 << false << false << true;
    QTest::newRow("delegación MRW") << "MRW Valencia" << 0 << false << false << true;
    QTest::newRow("Correos con dos blancos") << "Correos  Express" << 0 << false << true << false;
    QTest::newRow("fila SEUR con nombre MRW") << "SEUR MRW" << 1 << false << false << true;
    QTest::newRow("SEUR") << "SEUR" << 1 << true << false << false;
    QTest::newRow("Correos con fila SEUR") << "CORREOS EXPRESS" << 3 << true << true << false;
    QTest::newRow("sin agencia") << "" << 0 << false << false << false;
}

void TestSeleccionExpediciones::botonesMensajeria() {
    QFETCH(QString, nombre);
    QFETCH(int, integracion);
    QFETCH(bool, seur);
    QFETCH(bool, correos);
    QFETCH(bool, mrw);
    const BotonesMensajeria b = ReglaBotonesMensajeria(nombre, integracion);
    QCOMPARE(b.Seur, seur);
    QCOMPARE(b.CorreosExpress, correos);
    QCOMPARE(b.Mrw, mrw);
}

// Halves go to the even neighbour: 1.5 gives 2, 2.5 also gives 2 and 3.5 gives 4. A result below 1
// is raised to 1, as 0.4 and 0 show.
void TestSeleccionExpediciones::pesoListado_data() {
    QTest::addColumn<double>("peso");
    QTest::addColumn<double>("entero");
    QTest::newRow("0.4") << 0.4 << 1.0;
    QTest::newRow("0") << 0.0 << 1.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    QTest::newRow("2.51") << 2.51 << 3.0;
    QTest::newRow("2.49") << 2.49 << 2.0;
}

// With true as second argument the weight must come back unchanged, even 0, with neither the
// rounding nor the minimum of 1.
void TestSeleccionExpediciones::pesoListado() {
    QFETCH(double, peso);
    QFETCH(double, entero);
    QCOMPARE(PesoLista(peso, false), entero);
    QCOMPARE(PesoLista(peso, true), peso);
}

// The moc file is included after this because the Q_OBJECT class is declared in a source file, and
// its generated code needs the full class definition.
QTEST_MAIN(TestSeleccionExpediciones)
#include "tst_seleccionexpediciones.moc"
