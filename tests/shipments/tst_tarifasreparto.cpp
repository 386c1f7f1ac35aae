// The module's procedures around a shipment's documents: spreading its cost over its notes,
// taking a document out, deleting a shipment, the cash-on-delivery total and the weights.
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "support/esquema.h"

#include <QtTest>

#include <memory>

using testsupport::EjecutarSql;
using testsupport::Filas;
using testsupport::Valor;

namespace {

// A delivery note of company 1 for client 1 (freight not included) with one line of `kilos`
// of the 2.5 kg article, amount 100. Its insert creates its shipment.
void albaran(db::Transaction& t, int id, double kilos, int formaPago = 1) {
    // The id also serves as NUMERO, because arg() fills every %1 at once. PORTES starts at 7, a
    // value no expected share equals, so an untouched freight can be told from one the procedures
    // wrote.
    EjecutarSql(t, QStringLiteral("INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, "
                                  "SERIEDOCUMENTO, NUMERO, FECHAALBARAN, CLIENTE, ALMACEN, "
                                  "FORMAENVIO, FORMAPAGO, PORTES) VALUES (%1, 1, 1, %1, "
                                  "'2024-03-04 08:00:00', 1, 1, 'TRANSPORTES PROPIOS', %2, 7)")
                       .arg(id)
                       .arg(formaPago));
    // The quantity is the weight divided by the article's 2.5 kg, so 10 kg gives 4 units and 30 kg
    // gives 12. The line takes the note's id as its own key, which allows one line per note.
    EjecutarSql(t, QStringLiteral("INSERT INTO LINEASALBARANVENTA (IDLINEASALBARANVENTA, "
                                  "ALBARANVENTA, ARTICULO, CANTIDADSTOCK1, IMPORTE) "
                                  "VALUES (%1, %1, 1, %2, 100)")
                       .arg(id)
                       .arg(kilos / 2.5));
}

// Returns the shipment the note points at now. A null pointer comes back as 0, and once agrupar
// has run the id of the note's first shipment can no longer be had from here.
int expedicionDe(db::Transaction& t, int albaran) {
    return Valor(t, QStringLiteral("SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA "
                                   "WHERE IDALBARANESVENTA = %1")
                        .arg(albaran))
        .toInt();
}

// Points a note at another note's shipment, as grouping does.
void agrupar(db::Transaction& t, int albaran, int expedicion) {
    // Only the pointer moves. The totals of the target shipment are not touched by this statement,
    // so the tests write PESO, BULTOS and the like themselves afterwards.
    EjecutarSql(t, QStringLiteral("UPDATE ALBARANESVENTA SET ALBARANVENTA_AUX = %1 "
                                  "WHERE IDALBARANESVENTA = %2")
                       .arg(expedicion)
                       .arg(albaran));
}

// Adds a return of client 2 with agency 5 and one line of the 2.5 kg article. As with a note, the
// insert gives it a shipment, which desagruparDevolucion reads straight away. The header goes in
// first because the line refers to it.
void devolucion(db::Transaction& t, int id, double kilos) {
    EjecutarSql(t, QStringLiteral("INSERT INTO CABECERARMACLIENTES (IDCABRMA, EMPRESA, SERIE, "
                                  "NUMERO, FECHAALTA, CLIENTE, CLIENTEOCASIONALSN, ALMACEN, "
                                  "AGENCIATRANSPORTE) VALUES (%1, 1, 2, %1, '2024-03-05 08:00:00', "
                                  "2, 0, 1, 5)")
                       .arg(id));
    EjecutarSql(t, QStringLiteral("INSERT INTO LINEASRMACLIENTES (IDLINRMA, CABRMA, LINEA, "
                                  "ARTICULONUEVO, CANTIDADNUEVO1) VALUES (%1, %1, 1, 1, %2)")
                       .arg(id)
                       .arg(kilos / 2.5));
}

// Gives one text per note, in id order and separated by spaces, such as "200|5|5|105": id, cost
// share, freight and amount. A null shows as <null>, so a value never written differs from a zero.
// The ids go into the IN list as they come.
QString notas(db::Transaction& t, const QString& ids) {
    return Filas(t, QStringLiteral("SELECT IDALBARANESVENTA, COSTE_PORTES, PORTES, IMPORTEALBARAN "
                                   "FROM ALBARANESVENTA WHERE IDALBARANESVENTA IN (%1) ORDER BY 1")
                        .arg(ids))
        .join(u' ');
}

}  // namespace

// The tests share one database and leave no rows in it: each works in its own transaction and
// rolls it back. Where results are compared, they are read first, then comes the rollback, then
// the comparison, because a failing QCOMPARE returns from the function at once.
class TestTarifasReparto : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void reparto_data();
    void reparto();
    void desagruparAlbaran_data();
    void desagruparAlbaran();
    void desagruparDevolucion();
    void borrarExpedicion();
    void reembolso_data();
    void reembolso();
    void dosFormasDeReembolsoFallan();
    void pesos_data();
    void pesos();
    void pesosSinDocumento();
    void pesoPedidoYPresupuesto_data();
    void pesoPedidoYPresupuesto();

private:
    // Built once in initTestCase and used by every test, so a committed change would reach the
    // tests that run later.
    std::unique_ptr<fixtures::HostDatabase> host_;
};

// Qt Test runs this once before the first test, not before each one, so the schema is set up a
// single time.
void TestTarifasReparto::initTestCase() {
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema());
}

// Notes 200 (10 kg) and 201 (30 kg) on one shipment, expected cost 20; each note's PORTES
// starts at 7 and its lines amount to 100.
void TestTarifasReparto::reparto_data() {
    // SQL run after the common setup, where :S stands for the shipment's id, which is known only
    // at run time. The expected text has the form notas returns.
    QTest::addColumn<QStringList>("cambios");
    QTest::addColumn<QString>("esperado");

    // Of 40 kg, note 200 has 10 and note 201 has 30, so the cost of 20 splits into 5 and 15. Each
    // share replaces the freight of 7 and is added to the lines: 100 + 5 = 105.
    QTest::newRow("by weight") << QStringList() << "200|5|5|105 201|15|15|115";
    // COSTE_PORTES still gets the shares, but PORTES stays at 7 and the amount stays null, as the
    // reset in reparto left them.
    QTest::newRow("freight paid: shares only")
        << QStringList{"UPDATE ALBARANESVENTA_AUX SET PORTESPAGADOSSN = 1 WHERE IDALBARANESVENTA_AUX = :S"}
        << "200|5|7|<null> 201|15|7|<null>";
    // Note 201 still records its share of 15 as cost while its freight and amount stay as they
    // were. Note 200 is charged no more for it: its part is still 5.
    QTest::newRow("a note with fixed freight keeps it")
        << QStringList{"UPDATE ALBARANESVENTA SET PORTES_FIJOS = 1 WHERE IDALBARANESVENTA = 201"}
        << "200|5|5|105 201|15|7|<null>";
    // One pallet of 4 gives 5 and three give 15. The shipment's weight is set to 0 so that these
    // figures can only come from the pallets, as the weights would have given the same split.
    QTest::newRow("by pallets")
        << QStringList{"UPDATE ALBARANESVENTA SET NUMERO_PALETS = 1 WHERE IDALBARANESVENTA = 200",
                       "UPDATE ALBARANESVENTA SET NUMERO_PALETS = 3 WHERE IDALBARANESVENTA = 201",
                       "UPDATE ALBARANESVENTA_AUX SET PALETS = 1, NUMERO_PALETS = 4, PESO = 0 "
                       "WHERE IDALBARANESVENTA_AUX = :S"}
        << "200|5|5|105 201|15|15|115";
    // A total of zero leaves nothing to divide by, so the shares are 0. The notes are still
    // written: freight goes from 7 to 0 and the amount becomes the bare 100 of the lines.
    QTest::newRow("no weight: no shares")
        << QStringList{"UPDATE ALBARANESVENTA_AUX SET PESO = 0 WHERE IDALBARANESVENTA_AUX = :S"}
        << "200|0|0|100 201|0|0|100";
    // With PALETS on, the pallet total decides alone. The shipment still weighs 40 kg here, yet
    // the split does not fall back on weight.
    QTest::newRow("no pallets: no shares")
        << QStringList{"UPDATE ALBARANESVENTA_AUX SET PALETS = 1, NUMERO_PALETS = 0 "
                       "WHERE IDALBARANESVENTA_AUX = :S"}
        << "200|0|0|100 201|0|0|100";
    // Note 200 has 10 of the 40 kg but takes all 20, because it is the only note left on the
    // shipment. Note 201 points at no shipment and keeps its reset values.
    QTest::newRow("one note takes the whole cost")
        << QStringList{"UPDATE ALBARANESVENTA SET ALBARANVENTA_AUX = NULL WHERE IDALBARANESVENTA = 201"}
        << "200|20|20|120 201|<null>|7|<null>";
}

void TestTarifasReparto::reparto() {
    QFETCH(QStringList, cambios);
    QFETCH(QString, esperado);

    db::Transaction t(host_->database());
    albaran(t, 200, 10);
    albaran(t, 201, 30);
    const int s = expedicionDe(t, 200);
    agrupar(t, 201, s);
    // Weight and expected cost are written by hand after the grouping, so the split starts from
    // known totals whatever the earlier inserts left in the row.
    EjecutarSql(t, QStringLiteral("UPDATE ALBARANESVENTA_AUX SET PESO = 40, PREVISTO = 20 "
                                  "WHERE IDALBARANESVENTA_AUX = %1")
                       .arg(s));
    // The replacement works on a copy because the fetched statements are const. Every :S in a
    // statement is replaced, and one without it runs unchanged.
    for (const QString& sql : cambios)
        EjecutarSql(t, QString(sql).replace(":S", QString::number(s)));
    // each update above spread already; start the notes afresh and spread once more
    EjecutarSql(t,
                "UPDATE ALBARANESVENTA SET IMPORTEALBARAN = NULL, COSTE_PORTES = NULL, "
                "PORTES = 7 WHERE IDALBARANESVENTA IN (200, 201)");
    EjecutarSql(t, QStringLiteral("EXECUTE PROCEDURE PR_REPARTIRCOSTESPORTES(%1)").arg(s));
    const QString resultado = notas(t, "200, 201");
    t.rollback();
    QCOMPARE(resultado, esperado);
}

// Notes 200 (own, 10 kg), 201 (30 kg) and 202 (5 kg) on one shipment of 45 kg, 6 packages and
// 3 pallets, expected cost 20; note 202 (3 packages, 1 pallet) is taken out.
void TestTarifasReparto::desagruparAlbaran_data() {
    QTest::addColumn<int>("borrarExpedicion");
    QTest::addColumn<QString>("viejaEsperada");
    QTest::addColumn<QString>("notasEsperadas");

    // The old shipment loses what note 202 brought: 45 - 5 = 40 kg, 6 - 3 = 3 packages and 3 - 1 =
    // 2 pallets. The cost of 20 is then spread again over the remaining 40 kg, giving 5 and 15.
    QTest::newRow("the old shipment keeps the rest") << 0 << "40|3|2"
                                                     << "200|5|5|105 201|15|15|115";
    // With the flag at 1 the totals stay at 45, 6 and 3 and no cost is spread, so the notes that
    // remain keep the nulls and the 7 of the reset.
    QTest::newRow("the old shipment about to be deleted is left alone")
        << 1 << "45|6|3"
        << "200|<null>|7|<null> 201|<null>|7|<null>";
}

void TestTarifasReparto::desagruparAlbaran() {
    QFETCH(int, borrarExpedicion);
    QFETCH(QString, viejaEsperada);
    QFETCH(QString, notasEsperadas);

    db::Transaction t(host_->database());
    albaran(t, 200, 10);
    albaran(t, 201, 30);
    albaran(t, 202, 5);
    const int s = expedicionDe(t, 200);
    // Has to be read before agrupar overwrites the note's pointer, as the id is needed below to
    // delete that shipment.
    const int propia = expedicionDe(t, 202);
    agrupar(t, 201, s);
    agrupar(t, 202, s);
    EjecutarSql(t,
                "UPDATE ALBARANESVENTA SET NUMERO_BULTOS = 3, NUMERO_PALETS = 1 "
                "WHERE IDALBARANESVENTA = 202");
    // Note 202's first shipment is removed so that the row found later for this note can only be
    // the one the procedure creates.
    EjecutarSql(t, QStringLiteral("DELETE FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                       .arg(propia));
    EjecutarSql(t,
                QStringLiteral("UPDATE ALBARANESVENTA_AUX SET PESO = 45, BULTOS = 6, "
                               "NUMERO_PALETS = 3, PREVISTO = 20 WHERE IDALBARANESVENTA_AUX = %1")
                    .arg(s));
    // Clears what the preceding updates may have spread. Without it the row with the flag at 1
    // could not show that the procedure left these notes alone.
    EjecutarSql(t,
                "UPDATE ALBARANESVENTA SET IMPORTEALBARAN = NULL, COSTE_PORTES = NULL, "
                "PORTES = 7 WHERE IDALBARANESVENTA IN (200, 201)");

    // The arguments are the note, the return and the flag for a shipment about to be deleted. A 0
    // in the second place means that a note is taken out; desagruparDevolucion fills the second
    // and passes 0 as the first.
    EjecutarSql(t, QStringLiteral("EXECUTE PROCEDURE PR_DESAGRUPAR_ALBARAN_EXPEDIC(202, 0, %1)")
                       .arg(borrarExpedicion));

    const QString vieja =
        Filas(t, QStringLiteral("SELECT PESO, BULTOS, NUMERO_PALETS FROM "
                                "ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(s))
            .join(u' ');
    // The EXISTS demands that note 202 points at the row found; otherwise the text comes back
    // empty and the comparison fails. The brackets set an empty tracking text apart from a null,
    // since joining a null gives null. The date is compared inside the query, so it shows as true
    // or false.
    const QString nueva = Filas(t,
                                "SELECT ALBARANVENTA, PESO, BULTOS, NUMERO_PALETS, "
                                "AGENCIATRANSPORTE, PORTESPAGADOSSN, EMPRESA, CLIENTE, ALMACEN, "
                                "'[' || TRACKLING || ']', FECHA = '2024-03-04 08:00:00' "
                                "FROM ALBARANESVENTA_AUX AUX WHERE ALBARANVENTA = 202 AND "
                                "EXISTS (SELECT 1 FROM ALBARANESVENTA AV WHERE "
                                "AV.IDALBARANESVENTA = 202 AND AV.ALBARANVENTA_AUX = "
                                "AUX.IDALBARANESVENTA_AUX)")
                              .join(u' ');
    const QString resultado = notas(t, "200, 201");
    t.rollback();
    QCOMPARE(vieja, viejaEsperada);
    // the note's own new shipment, which it points at; one pallet, as every new row
    QCOMPARE(nueva, QStringLiteral("202|5|3|1|5|0|1|1|1|[]|true"));
    QCOMPARE(resultado, notasEsperadas);
}

void TestTarifasReparto::desagruparDevolucion() {
    db::Transaction t(host_->database());
    devolucion(t, 300, 10);
    devolucion(t, 301, 5);
    const int s =
        Valor(t, "SELECT ALBARANVENTA_AUX FROM CABECERARMACLIENTES WHERE IDCABRMA = 300").toInt();
    // Return 301's own shipment goes first, found by the return's id. Any shipment of that return
    // seen at the end is then the one made by the procedure.
    EjecutarSql(t, "DELETE FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 301");
    // Does for a return what agrupar does for a note, and sets the packages and pallets that must
    // come off the shared shipment.
    EjecutarSql(t, QStringLiteral("UPDATE CABECERARMACLIENTES SET ALBARANVENTA_AUX = %1, "
                                  "NUMERO_BULTOS = 2, NUMERO_PALETS = 1 WHERE IDCABRMA = 301")
                       .arg(s));
    EjecutarSql(t, QStringLiteral("UPDATE ALBARANESVENTA_AUX SET PESO = 15, BULTOS = 5, "
                                  "NUMERO_PALETS = 2 WHERE IDALBARANESVENTA_AUX = %1")
                       .arg(s));

    EjecutarSql(t, "EXECUTE PROCEDURE PR_DESAGRUPAR_ALBARAN_EXPEDIC(0, 301, 0)");

    const QStringList vieja = Filas(t, QStringLiteral("SELECT PESO, BULTOS, NUMERO_PALETS FROM "
                                                      "ALBARANESVENTA_AUX WHERE "
                                                      "IDALBARANESVENTA_AUX = %1")
                                           .arg(s));
    // The join goes by the return's id, and the last column tells whether the return also points
    // back at that shipment. Both directions of the link are checked this way.
    const QStringList nueva = Filas(t,
                                    "SELECT ES_RMA, PESO, BULTOS, NUMERO_PALETS, "
                                    "AGENCIATRANSPORTE, PORTESPAGADOSSN, CLIENTE, "
                                    "ID_CLIENTEOCASIONAL, ALMACEN, FECHA = '2024-03-05 08:00:00', "
                                    "R.ALBARANVENTA_AUX = AUX.IDALBARANESVENTA_AUX "
                                    "FROM ALBARANESVENTA_AUX AUX JOIN CABECERARMACLIENTES R "
                                    "ON R.IDCABRMA = AUX.ID_CABRMACLIENTE WHERE R.IDCABRMA = 301");
    t.rollback();
    // 15 - 5 = 10 kg, 5 - 2 = 3 packages and 2 - 1 = 1 pallet remain for return 300.
    QCOMPARE(vieja, QStringList{"10|3|1"});
    // Unlike the new shipment of a note, this one is marked as a return and has its freight paid
    // (1 instead of 0). Comparing whole lists also fails if a second row turns up.
    QCOMPARE(nueva, QStringList{"1|5|2|1|5|1|2|<null>|1|true|true"});
}

// Deletes a shipment shared by two notes and a return, so that both kinds of document have to be
// given a new one.
void TestTarifasReparto::borrarExpedicion() {
    db::Transaction t(host_->database());
    albaran(t, 200, 10);
    albaran(t, 201, 30);
    devolucion(t, 300, 5);
    const int s = expedicionDe(t, 200);
    agrupar(t, 201, s);
    EjecutarSql(t, "DELETE FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 300");
    // agrupar updates notes only, so the return is pointed at the shared shipment here.
    EjecutarSql(t, QStringLiteral("UPDATE CABECERARMACLIENTES SET ALBARANVENTA_AUX = %1 "
                                  "WHERE IDCABRMA = 300")
                       .arg(s));

    EjecutarSql(t, QStringLiteral("EXECUTE PROCEDURE PR_BORRAR_EXPEDICION_TTE(%1)").arg(s));

    const QString borrada = Valor(t, QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE "
                                                    "IDALBARANESVENTA_AUX = %1")
                                         .arg(s))
                                .toString();
    // every document has a shipment of its own, which is its document's
    const QStringList documentos =
        Filas(t,
              "SELECT 'A' || AV.IDALBARANESVENTA, AUX.ALBARANVENTA FROM ALBARANESVENTA AV "
              "LEFT JOIN ALBARANESVENTA_AUX AUX ON AUX.IDALBARANESVENTA_AUX = AV.ALBARANVENTA_AUX "
              "WHERE AV.IDALBARANESVENTA IN (200, 201) "
              "UNION ALL SELECT 'R' || R.IDCABRMA, AUX.ID_CABRMACLIENTE FROM CABECERARMACLIENTES R "
              "LEFT JOIN ALBARANESVENTA_AUX AUX ON AUX.IDALBARANESVENTA_AUX = R.ALBARANVENTA_AUX "
              "WHERE R.IDCABRMA = 300 ORDER BY 1");
    t.rollback();
    // The left joins keep a document whose shipment is missing in the list, where it would show a
    // null instead of dropping out. The letters A and R tell notes from returns and fix the order.
    QCOMPARE(borrada, QStringLiteral("0"));
    QCOMPARE(documentos, (QStringList{"A200|200", "A201|201", "R300|300"}));
}

// Notes 200 (100) and 201 (50) on one shipment with note 202 (70) paid otherwise.
void TestTarifasReparto::reembolso_data() {
    // The amount is a QVariant because an invalid one stands for an expected null, which must not
    // be confused with 0.
    QTest::addColumn<QStringList>("cambios");
    QTest::addColumn<QString>("expedicion");
    QTest::addColumn<QVariant>("importe");

    // Notes 200 and 201 add up to 100 + 50 = 150. The 70 of note 202 stays out because of its
    // payment method.
    QTest::newRow("the cash-on-delivery notes of the shipment")
        << QStringList() << ":S" << QVariant(150.0);
    // A shipment without such notes gives null, while shipment 0 in the next row gives 0. Callers
    // can see the difference.
    QTest::newRow("none of its notes")
        << QStringList{"UPDATE ALBARANESVENTA SET FORMAPAGO = 1"} << ":S" << QVariant();
    QTest::newRow("no shipment") << QStringList() << "0" << QVariant(0.0);
    QTest::newRow("the method's name is matched case-sensitively")
        << QStringList{"UPDATE FORMASPAGO SET NOMBRE = 'contra reembolso' WHERE IDFORMASPAGO = 2"}
        << ":S" << QVariant();
}

void TestTarifasReparto::reembolso() {
    QFETCH(QStringList, cambios);
    QFETCH(QString, expedicion);
    QFETCH(QVariant, importe);

    db::Transaction t(host_->database());
    albaran(t, 200, 10, 2);
    albaran(t, 201, 10, 2);
    albaran(t, 202, 10, 1);
    const int s = expedicionDe(t, 200);
    agrupar(t, 201, s);
    agrupar(t, 202, s);
    // The amounts are written after the grouping so that the total rests on 100, 50 and 70 and not
    // on what the lines came to.
    EjecutarSql(t,
                "UPDATE ALBARANESVENTA SET IMPORTEALBARAN = IIF(IDALBARANESVENTA = 200, 100, "
                "IIF(IDALBARANESVENTA = 201, 50, 70)) WHERE IDALBARANESVENTA IN (200, 201, 202)");
    for (const QString& sql : cambios) EjecutarSql(t, sql);
    const QVariant total =
        Valor(t, QStringLiteral("SELECT PARIMPORTEREEMBOLSO FROM PR_BUSCAR_REEMBOLSO_TTE(%1, 1)")
                     .arg(QString(expedicion).replace(":S", QString::number(s))));
    t.rollback();
    QCOMPARE(total.isValid(), importe.isValid());
    if (importe.isValid()) QCOMPARE(total.toDouble(), importe.toDouble());
}

// With a second cash-on-delivery method beside method 2, the procedure raises an error instead of
// picking one of them.
void TestTarifasReparto::dosFormasDeReembolsoFallan() {
    db::Transaction t(host_->database());
    EjecutarSql(t,
                "INSERT INTO FORMASPAGO (IDFORMASPAGO, CODIGO, NOMBRE) "
                "VALUES (9, 'RE2', 'REEMBOLSO 60 DIAS')");
    QVERIFY_THROWS_EXCEPTION(
        db::Error, Valor(t, "SELECT PARIMPORTEREEMBOLSO FROM PR_BUSCAR_REEMBOLSO_TTE(1, 1)"));
    t.rollback();
}

// One line of article 10 on a note, a return and both of their shipments. The second-stock
// quantity counts only when both the company and the article keep double stock.
void TestTarifasReparto::pesos_data() {
    QTest::addColumn<int>("empresaDoble");
    QTest::addColumn<int>("articuloDoble");
    // Unit weight and quantities are texts so that NULL can be put into the SQL as it stands,
    // without quotes.
    QTest::addColumn<QString>("pesoUnidad");
    QTest::addColumn<QString>("cantidad1");
    QTest::addColumn<QString>("cantidad2");
    QTest::addColumn<double>("albaran");
    QTest::addColumn<double>("devolucion");  // absolute values
    QTest::addColumn<double>("devolucionExpedicion");

    // 2 units of 10 kg make 20. The second quantity, 3, would give 30, so the result shows which
    // of the two was used.
    QTest::newRow("single stock") << 0 << 0 << "10"
                                  << "2"
                                  << "3" << 20.0 << 20.0 << 20.0;
    QTest::newRow("only the article keeps double stock") << 0 << 1 << "10"
                                                         << "2"
                                                         << "3" << 20.0 << 20.0 << 20.0;
    QTest::newRow("only the company keeps double stock") << 1 << 0 << "10"
                                                         << "2"
                                                         << "3" << 20.0 << 20.0 << 20.0;
    // The second quantity replaces the first and is not added to it: 3 x 10 = 30, not 50.
    QTest::newRow("both keep double stock") << 1 << 1 << "10"
                                            << "2"
                                            << "3" << 30.0 << 30.0 << 30.0;
    QTest::newRow("no unit weight") << 0 << 0 << "NULL"
                                    << "2"
                                    << "3" << 0.0 << 0.0 << 0.0;
    // Under double stock only the second quantity counts. Being null it gives 0, and the first
    // quantity of 2 is not used in its place.
    QTest::newRow("no quantity") << 1 << 1 << "10"
                                 << "2"
                                 << "NULL" << 0.0 << 0.0 << 0.0;
    // -2 x 10 gives -20 for the note and for the return's shipment, whereas the weight asked for
    // the return itself comes out as 20.
    QTest::newRow("a negative quantity") << 0 << 0 << "10"
                                         << "-2"
                                         << "3" << -20.0 << 20.0 << -20.0;
}

void TestTarifasReparto::pesos() {
    QFETCH(int, empresaDoble);
    QFETCH(int, articuloDoble);
    QFETCH(QString, pesoUnidad);
    QFETCH(QString, cantidad1);
    QFETCH(QString, cantidad2);
    // These locals hide the helper functions albaran and devolucion, so the helpers cannot be
    // called in this test; it inserts its own documents.
    QFETCH(double, albaran);
    QFETCH(double, devolucion);
    QFETCH(double, devolucionExpedicion);

    db::Transaction t(host_->database());
    EjecutarSql(t, QStringLiteral("UPDATE EMPRESAS SET DOBLESTOCK = %1 WHERE IDEMPRESAS = 1")
                       .arg(empresaDoble));
    EjecutarSql(t, QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, PESOUNIDAD, "
                                  "DOBLESTOCK) VALUES (10, 'P', %1, %2)")
                       .arg(pesoUnidad)
                       .arg(articuloDoble));
    EjecutarSql(t,
                "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, CLIENTE, FORMAENVIO) "
                "VALUES (200, 1, 1, 'SEUR')");
    EjecutarSql(t, QStringLiteral("INSERT INTO LINEASALBARANVENTA (IDLINEASALBARANVENTA, "
                                  "ALBARANVENTA, ARTICULO, CANTIDADSTOCK1, CANTIDADSTOCK2) "
                                  "VALUES (200, 200, 10, %1, %2)")
                       .arg(cantidad1, cantidad2));
    EjecutarSql(t,
                "INSERT INTO CABECERARMACLIENTES (IDCABRMA, EMPRESA, CLIENTE) VALUES (300, 1, 1)");
    EjecutarSql(t, QStringLiteral("INSERT INTO LINEASRMACLIENTES (IDLINRMA, CABRMA, "
                                  "ARTICULONUEVO, CANTIDADNUEVO1, CANTIDADNUEVO2) "
                                  "VALUES (300, 300, 10, %1, %2)")
                       .arg(cantidad1, cantidad2));
    // The note's shipment id is passed from the joined table to the procedure, so the weight is
    // reached through the shipment the insert created.
    const double pesoAlbaran =
        Valor(t,
              "SELECT P.PARPESOALBARAN FROM ALBARANESVENTA AV, "
              "PRPESOALBARAN_AUX_TTE(AV.ALBARANVENTA_AUX, 1) P WHERE AV.IDALBARANESVENTA = 200")
            .toDouble();
    // This procedure takes the return's own id, while the next one takes the id of its shipment.
    // They differ in the sign they give to negative quantities.
    const double pesoDevolucion =
        Valor(t, "SELECT PARPESORMACLIENTE FROM PRRMACLIENTEPESOALBARAN_AUX(300, 1)").toDouble();
    const double pesoDevolucionExpedicion =
        Valor(t,
              "SELECT P.PARPESORMACLIENTE FROM CABECERARMACLIENTES R, "
              "PRRMACLIENTEPESOALBARAN_AUX_TTE(R.ALBARANVENTA_AUX, 1) P WHERE R.IDCABRMA = 300")
            .toDouble();
    // a document of another company weighs nothing for this one
    const double otraEmpresa =
        Valor(t, "SELECT PARPESORMACLIENTE FROM PRRMACLIENTEPESOALBARAN_AUX(300, 2)").toDouble();
    t.rollback();
    QCOMPARE(pesoAlbaran, albaran);
    QCOMPARE(pesoDevolucion, devolucion);
    QCOMPARE(pesoDevolucionExpedicion, devolucionExpedicion);
    QCOMPARE(otraEmpresa, 0.0);
}

void TestTarifasReparto::pesosSinDocumento() {
    db::Transaction t(host_->database());
    // A shipment with a supplier but neither a note nor a return. RETURNING hands back the id the
    // database gave it.
    const int s = Valor(t,
                        "INSERT INTO ALBARANESVENTA_AUX (EMPRESA, PROVEEDOR) VALUES (1, 1) "
                        "RETURNING IDALBARANESVENTA_AUX")
                      .toInt();
    const QVariant albaran =
        Valor(t, QStringLiteral("SELECT PARPESOALBARAN FROM PRPESOALBARAN_AUX_TTE(%1, 1)").arg(s));
    const QVariant devolucion = Valor(
        t, QStringLiteral("SELECT PARPESORMACLIENTE FROM PRRMACLIENTEPESOALBARAN_AUX_TTE(%1, 1)")
               .arg(s));
    t.rollback();
    // The values stay QVariants up to this point, since a conversion to double would make the
    // expected null look like a weight of 0.
    QVERIFY(!albaran.isValid());
    QVERIFY(!devolucion.isValid());
}

// The sample order's line of the 2.5 kg article with each quantity set apart.
void TestTarifasReparto::pesoPedidoYPresupuesto_data() {
    // This one is passed to the order procedure as an argument, while the next two are settings of
    // the company.
    QTest::addColumn<int>("servidas");
    QTest::addColumn<int>("reservar");
    QTest::addColumn<int>("empresaDoble");
    QTest::addColumn<double>("pedido");

    // The six quantities run from 1 to 6, so each result names the column it came from: 2.5 x 3 =
    // 7.5 is the first served quantity and 2.5 x 4 = 10 the second.
    QTest::newRow("served") << 1 << 0 << 0 << 2.5 * 3;
    QTest::newRow("served, double stock") << 1 << 0 << 1 << 2.5 * 4;
    QTest::newRow("ordered") << 0 << 0 << 0 << 2.5 * 1;
    QTest::newRow("ordered, double stock") << 0 << 0 << 1 << 2.5 * 2;
    // When served quantities are not asked for, a company that reserves stock weighs what is still
    // to be delivered, 2.5 x 5 = 12.5, instead of what was ordered.
    QTest::newRow("reserved: to deliver") << 0 << 1 << 0 << 2.5 * 5;
    QTest::newRow("reserved, double stock") << 0 << 1 << 1 << 2.5 * 6;
}

void TestTarifasReparto::pesoPedidoYPresupuesto() {
    QFETCH(int, servidas);
    QFETCH(int, reservar);
    QFETCH(int, empresaDoble);
    QFETCH(double, pedido);

    db::Transaction t(host_->database());
    EjecutarSql(t,
                QStringLiteral("UPDATE EMPRESAS SET DOBLESTOCK = %1, RESERVARSTOCKARTICULOS = %2 "
                               "WHERE IDEMPRESAS = 1")
                    .arg(empresaDoble)
                    .arg(reservar));
    // The article always keeps double stock here, so the company's setting alone decides which
    // quantity counts.
    EjecutarSql(t, "UPDATE ARTICULOS SET DOBLESTOCK = 1 WHERE IDARTICULOS = 1");
    EjecutarSql(t,
                "UPDATE LINEASPEDIDOVENTA SET CANTIDADPEDIDASTOCK1 = 1, CANTIDADPEDIDASTOCK2 = 2, "
                "CANTIDADSERVIDASTOCK1 = 3, CANTIDADSERVIDASTOCK2 = 4, "
                "CANTIDADALBARANARSTOCK1 = 5, CANTIDADALBARANARSTOCK2 = 6 WHERE PEDIDOVENTA = 1");
    EjecutarSql(t,
                "UPDATE LINEASPRESUPUESTOVENTA SET CANTIDADPEDIDASTOCK1 = 1, "
                "CANTIDADPEDIDASTOCK2 = 2 WHERE PRESUPUESTOVENTA = 1");
    const double pesoPedido =
        Valor(t,
              QStringLiteral("SELECT PARPESOPEDIDO FROM PRPESOPEDIDO_AUX(1, 1, %1)").arg(servidas))
            .toDouble();
    const double pesoPresupuesto =
        Valor(t, "SELECT PARPESOPRESUPUESTO FROM PRPESOPRESUPUESTO_AUX(1, 1)").toDouble();
    // The same order asked for company 2 must weigh nothing, as with the returns in pesos.
    const double otraEmpresa =
        Valor(t, "SELECT PARPESOPEDIDO FROM PRPESOPEDIDO_AUX(1, 2, 0)").toDouble();
    t.rollback();
    QCOMPARE(pesoPedido, pedido);
    // A quotation has ordered quantities only, 1 and 2, so it weighs 2.5 or 5 kg and depends on
    // neither the served argument nor the reserve setting.
    QCOMPARE(pesoPresupuesto, empresaDoble ? 5.0 : 2.5);
    QCOMPARE(otraEmpresa, 0.0);
}

// Runs the tests on a QCoreApplication, as they need no windows. The include below is required
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTarifasReparto)
#include "tst_tarifasreparto.moc"
