// The module's triggers and keys: what a host insert, update or delete sets off.
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "support/esquema.h"

#include <QtTest>

#include <memory>

using testsupport::EjecutarSql;
using testsupport::Filas;

namespace {

// Runs SQL against a fixture database and checks what the triggers and foreign keys leave behind.
// Small builders return the statements for notes, lines, returns and an agency with tariffs; a
// table-driven test strings them into rows of statements, expected error, query and expected
// result. One database, built before the first row, serves the whole table, so rows can reuse ids
// such as 100 and 300 only because nothing is committed. The query runs in the same transaction as
// the statements, ahead of the rollback.
QString albaran(int id, int cliente, const QString& formaEnvio) {
    return QStringLiteral(
               "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, SERIEDOCUMENTO, "
               "NUMERO, FECHAALBARAN, CLIENTE, ALMACEN, FORMAENVIO, NOMBRECLIENTE, "
               "NIFCLIENTE) VALUES (%1, 1, 1, %1, '2024-03-01 10:00:00', %2, 1, '%3', "
               "'Cliente %1', 'B%1')")
        .arg(id)
        .arg(cliente)
        .arg(formaEnvio);
}

// A line of `kilos` of the 2.5 kg article.
QString linea(int id, int albaran, double kilos) {
    // The quantity is in units, so the weight is divided by the article's 2.5 kg: 10 kilos become
    // 4 units and 30 become 12. The amount is 100 whatever the weight, which keeps the totals easy
    // to follow.
    return QStringLiteral(
               "INSERT INTO LINEASALBARANVENTA (IDLINEASALBARANVENTA, ALBARANVENTA, "
               "ARTICULO, CANTIDADSTOCK1, IMPORTE) VALUES (%1, %2, 1, %3, 100)")
        .arg(id)
        .arg(albaran)
        .arg(kilos / 2.5);
}

QString devolucion(int id, int cliente, int ocasional) {
    // `ocasional` goes straight into CLIENTEOCASIONALSN as 0 or 1. It decides which shipment
    // column receives `cliente`: CLIENTE for 0, ID_CLIENTEOCASIONAL for 1.
    return QStringLiteral(
               "INSERT INTO CABECERARMACLIENTES (IDCABRMA, EMPRESA, SERIE, NUMERO, "
               "FECHAALTA, CLIENTE, CLIENTEOCASIONALSN) VALUES (%1, 1, 2, %1, "
               "'2024-03-02 09:00:00', %2, %3)")
        .arg(id)
        .arg(cliente)
        .arg(ocasional);
}

QString expedicionDe(int albaran) {
    // A scalar subquery in parentheses, to be embedded in another statement. The shipment's key
    // comes from a generator, so the test lets the server look it up instead of assuming a number.
    return QStringLiteral(
               "(SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1)")
        .arg(albaran);
}

// Agency 30 with a zone, a destination, a band and a re-dispatch band.
QStringList agenciaConTarifas(const QString& umbral) {
    // Parents come before the rows that refer to them: agency, zone, destination, then bands.
    // `umbral` is pasted in as SQL text, so a caller can pass "5" or "NULL". The zone's insert
    // leaves its threshold out, so whatever value it ends up with was not set by this list.
    return {QStringLiteral("INSERT INTO AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE, CODIGO, NOMBRE, "
                           "GRUPOEMPRESAS, CAMBIO_A_TONELADA_DESDE_KG) VALUES (30, 'TR', "
                           "'TRANSRAPIDO', 1, %1)")
                .arg(umbral),
            "INSERT INTO ZONAS_AGENCIAS (IDZONAS, AGENCIA, NOMBREZONA, CPOSTAL) "
            "VALUES (300, 30, 'NORTE', '28021')",
            "INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, CODIGOPAIS) VALUES (300, 300, '48', "
            "'ES')",
            "INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, DESTINO, PESO, PRECIO) "
            "VALUES (300, 300, 300, 10, 5)",
            "INSERT INTO TARIFAS_REEXPEDICION (IDTARIFAS_REEXPEDICION, AGENCIA, PESO, PRECIO) "
            "VALUES (300, 30, 10, 2)"};
}

// The column order fixes the order of the values in the expected strings, which are joined with
// "|". In SQL, concatenating a null gives null, so "[]" shows that TRACKLING is an empty string
// and not null. FECHA is compared on the server, so no date format enters the result. The trailing
// space lets a WHERE be appended.
const char* const kExpedicion =
    "SELECT AGENCIATRANSPORTE, BULTOS, PORTESPAGADOSSN, '[' || TRACKLING || ']', NUMERO_PALETS, "
    "STATUSENVIO, STATUSFACTURA, ES_RMA, PALETS, EMPRESA, CLIENTE, ID_CLIENTEOCASIONAL, "
    "FECHA = '2024-03-01 10:00:00', ALMACEN, TIPOEMBALAJE_01, TIPOEMBALAJE_36, "
    "CONSIGNATARIO_NOMBRE, CONSIGNATARIO_NIF, IMAGENTRACKLING, NOTAS, NOTASTRASANPORTE "
    "FROM ALBARANESVENTA_AUX ";

}  // namespace

class TestEsquemaDisparadores : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void disparadores_data();
    void disparadores();

private:
    // Created in initTestCase and shared by the rows. A commit inside one row would leave its
    // documents there for the next.
    std::unique_ptr<fixtures::HostDatabase> host_;
};

void TestEsquemaDisparadores::initTestCase() {
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema());
}

// Each case runs in a transaction of its own that is rolled back. With `error` set, the last
// statement must fail with that text and `consulta` then reads what was left.
void TestEsquemaDisparadores::disparadores_data() {
    // The names and types here must match the QFETCH calls in disparadores(), and each row streams
    // its values in this order. An empty `error` means that every statement must succeed.
    QTest::addColumn<QStringList>("sentencias");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QStringList>("esperado");

    const QString expedicion = QString::fromLatin1(kExpedicion);

    QTest::newRow("a new delivery note gets its shipment")
        << QStringList{albaran(100, 2, "SEUR")} << QString()
        << expedicion + "WHERE ALBARANVENTA = 100"
        << QStringList{
               "1|0|1|[]|1|0|0|0|0|1|2|<null>|true|1|EUROPALET|"
               "EUROPALET|Cliente 100|B100|<null>|<null>|<null>"};
    // The join tests both directions at once: the count is 1 only if the note holds the shipment's
    // key and that shipment holds the note's id.
    QTest::newRow("the note points at its shipment")
        << QStringList{albaran(100, 2, "SEUR")} << QString()
        << "SELECT COUNT(*) FROM ALBARANESVENTA AV JOIN ALBARANESVENTA_AUX AUX "
           "ON AUX.IDALBARANESVENTA_AUX = AV.ALBARANVENTA_AUX AND AUX.ALBARANVENTA = 100 "
           "WHERE AV.IDALBARANESVENTA = 100"
        << QStringList{"1"};
    QTest::newRow("no agency matches FORMAENVIO: no agency")
        << QStringList{albaran(100, 1, "PALOMA MENSAJERA")} << QString()
        << "SELECT COALESCE(AGENCIATRANSPORTE, -1), PORTESPAGADOSSN FROM ALBARANESVENTA_AUX "
           "WHERE ALBARANVENTA = 100"
        << QStringList{"-1|0"};
    // The % in FORMAENVIO makes the value match more than one agency. The error undoes the whole
    // statement, trigger work included, so neither note nor shipment remains. RDB$DATABASE is
    // Firebird's one-row table, used to return both counts together.
    QTest::newRow("two agencies match: the host's insert fails")
        << QStringList{albaran(100, 1, "TRANSPORTES%")} << "multiple rows in singleton select"
        << "SELECT (SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 100), "
           "(SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE ALBARANVENTA = 100) FROM RDB$DATABASE"
        << QStringList{"0|0"};
    // Unlike a note's shipment, this one has no agency, date, warehouse or consignee, although the
    // return itself has a FECHAALTA. ES_RMA is 1.
    QTest::newRow("a customer return gets its shipment")
        << QStringList{devolucion(100, 2, 0)} << QString()
        << expedicion + "WHERE ID_CABRMACLIENTE = 100"
        << QStringList{
               "<null>|0|1|[]|1|0|0|1|0|1|2|<null>|<null>|<null>|EUROPALET|EUROPALET|"
               "<null>|<null>|<null>|<null>|<null>"};
    QTest::newRow("an occasional customer's return")
        << QStringList{devolucion(100, 1, 1)} << QString()
        << "SELECT CLIENTE, ID_CLIENTEOCASIONAL, PORTESPAGADOSSN, ES_RMA FROM ALBARANESVENTA_AUX "
           "WHERE ID_CABRMACLIENTE = 100"
        << QStringList{"<null>|1|0|1"};
    QTest::newRow("the return points at its shipment")
        << QStringList{devolucion(100, 1, 0)} << QString()
        << "SELECT COUNT(*) FROM CABECERARMACLIENTES R JOIN ALBARANESVENTA_AUX AUX "
           "ON AUX.IDALBARANESVENTA_AUX = R.ALBARANVENTA_AUX AND AUX.ID_CABRMACLIENTE = 100 "
           "WHERE R.IDCABRMA = 100"
        << QStringList{"1"};
    // The insert supplies 4 pallets, a consignee and a packaging type, and all three are replaced.
    // GEN_ID with a step of 0 reads the generator without advancing it. Generators ignore
    // rollbacks, so the key is compared with the current value and not with a fixed number.
    QTest::newRow("a row without a document: key, one pallet, no consignee")
        << QStringList{"INSERT INTO ALBARANESVENTA_AUX (EMPRESA, PROVEEDOR, NUMERO_PALETS, "
                       "CONSIGNATARIO_NOMBRE, TIPOEMBALAJE_01) VALUES (1, 1, 4, 'X', 'CAJA')"}
        << QString()
        << "SELECT IDALBARANESVENTA_AUX = GEN_ID(GENIDALBARANESVENTA_AUX, 0), NUMERO_PALETS, "
           "STATUSENVIO, ES_RMA, CONSIGNATARIO_NOMBRE, TIPOEMBALAJE_01 FROM ALBARANESVENTA_AUX "
           "WHERE PROVEEDOR = 1"
        << QStringList{"true|1|0|0|<null>|<null>"};
    QTest::newRow("one note gets its shipment's packages and pallets")
        << QStringList{albaran(100, 1, "TRANSPORTES PROPIOS"),
                       "UPDATE ALBARANESVENTA_AUX SET BULTOS = 3, NUMERO_PALETS = 2 "
                       "WHERE ALBARANVENTA = 100"}
        << QString()
        << "SELECT NUMERO_BULTOS, NUMERO_PALETS FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 100"
        << QStringList{"3|2"};
    QTest::newRow("one return gets its shipment's packages and pallets")
        << QStringList{devolucion(100, 1, 0),
                       "UPDATE ALBARANESVENTA_AUX SET BULTOS = 4, NUMERO_PALETS = 2 "
                       "WHERE ID_CABRMACLIENTE = 100"}
        << QString()
        << "SELECT NUMERO_BULTOS, NUMERO_PALETS FROM CABECERARMACLIENTES WHERE IDCABRMA = 100"
        << QStringList{"4|2"};
    // Both notes are put on the shipment of note 100. With 10 and 30 of its 40 kilos, they take 5
    // and 15 of the cost of 20, and their totals become 105 and 115. The costs are set to null
    // after PESO and PREVISTO are written, so the final figures can only come from the last
    // update, which touches nothing but NOTAS.
    QTest::newRow("any update re-spreads the cost over the notes")
        << QStringList{albaran(100, 1, "TRANSPORTES PROPIOS"),
                       linea(100, 100, 10),
                       albaran(101, 1, "TRANSPORTES PROPIOS"),
                       linea(101, 101, 30),
                       "UPDATE ALBARANESVENTA SET ALBARANVENTA_AUX = " + expedicionDe(100) +
                           " WHERE IDALBARANESVENTA = 101",
                       "UPDATE ALBARANESVENTA_AUX SET PESO = 40, PREVISTO = 20 WHERE ALBARANVENTA "
                       "= 100",
                       "UPDATE ALBARANESVENTA SET COSTE_PORTES = NULL WHERE IDALBARANESVENTA IN "
                       "(100, 101)",
                       "UPDATE ALBARANESVENTA_AUX SET NOTAS = 'otra nota' WHERE ALBARANVENTA = 100"}
        << QString()
        << "SELECT IDALBARANESVENTA, COSTE_PORTES, PORTES, IMPORTEALBARAN FROM ALBARANESVENTA "
           "WHERE IDALBARANESVENTA IN (100, 101) ORDER BY 1"
        << QStringList{"100|5|5|105", "101|15|15|115"};
    QTest::newRow("a new zone takes its agency's tonnes threshold")
        << agenciaConTarifas("5") << QString()
        << "SELECT CAMBIO_A_TONELADA_DESDE_KG FROM ZONAS_AGENCIAS WHERE IDZONAS = 300"
        << QStringList{"5"};
    QTest::newRow("threshold 5 to 7 reaches the zones")
        << agenciaConTarifas("5") +
               QStringList{
                   "UPDATE AGENCIASTRANSPORTE SET "
                   "CAMBIO_A_TONELADA_DESDE_KG = 7 WHERE "
                   "IDAGENCIASTRANSPORTE = 30"}
        << QString() << "SELECT CAMBIO_A_TONELADA_DESDE_KG FROM ZONAS_AGENCIAS WHERE IDZONAS = 300"
        << QStringList{"7"};
    // The zone is first given 3, a value that neither the old nor the new threshold has, so an
    // overwritten zone would show.
    QTest::newRow("threshold null to 7 does not")
        << agenciaConTarifas("NULL") +
               QStringList{
                   "UPDATE ZONAS_AGENCIAS SET "
                   "CAMBIO_A_TONELADA_DESDE_KG = 3 WHERE IDZONAS = 300",
                   "UPDATE AGENCIASTRANSPORTE SET "
                   "CAMBIO_A_TONELADA_DESDE_KG = 7 WHERE "
                   "IDAGENCIASTRANSPORTE = 30"}
        << QString() << "SELECT CAMBIO_A_TONELADA_DESDE_KG FROM ZONAS_AGENCIAS WHERE IDZONAS = 300"
        << QStringList{"3"};
    QTest::newRow("threshold 5 to null does not either")
        << agenciaConTarifas("5") +
               QStringList{
                   "UPDATE AGENCIASTRANSPORTE SET "
                   "CAMBIO_A_TONELADA_DESDE_KG = NULL WHERE "
                   "IDAGENCIASTRANSPORTE = 30"}
        << QString() << "SELECT CAMBIO_A_TONELADA_DESDE_KG FROM ZONAS_AGENCIAS WHERE IDZONAS = 300"
        << QStringList{"5"};
    // The chain is several levels deep: the destination hangs from the zone, and the tariff band
    // from both. The re-dispatch band refers to the agency directly.
    QTest::newRow("deleting an agency deletes its tariffs")
        << agenciaConTarifas("NULL") +
               QStringList{"DELETE FROM AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE = 30"}
        << QString()
        << "SELECT (SELECT COUNT(*) FROM ZONAS_AGENCIAS WHERE IDZONAS = 300), "
           "(SELECT COUNT(*) FROM DESTINOS WHERE IDDESTINOS = 300), "
           "(SELECT COUNT(*) FROM TARIFAS_AGENCIAS WHERE IDTARIFAS_AGENCIAS = 300), "
           "(SELECT COUNT(*) FROM TARIFAS_REEXPEDICION WHERE IDTARIFAS_REEXPEDICION = 300) "
           "FROM RDB$DATABASE"
        << QStringList{"0|0|0|0"};
    QTest::newRow("deleting a destination deletes its bands")
        << agenciaConTarifas("NULL") + QStringList{"DELETE FROM DESTINOS WHERE IDDESTINOS = 300"}
        << QString() << "SELECT COUNT(*) FROM TARIFAS_AGENCIAS WHERE IDTARIFAS_AGENCIAS = 300"
        << QStringList{"0"};
    // The surviving zone shows that the refused delete left no part of the tariffs removed.
    QTest::newRow("an agency with a carrier invoice cannot be deleted")
        << agenciaConTarifas("NULL") +
               QStringList{
                   "INSERT INTO FACTURASTRANSPORTE (IDFACTURASTRANSPORTE, AGENCIA, SERIE, "
                   "NUMERO) VALUES (300, 30, 'A', 1)",
                   "DELETE FROM AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE = 30"}
        << "FKFACTURAS"
        << "SELECT COUNT(*) FROM ZONAS_AGENCIAS WHERE IDZONAS = 300" << QStringList{"1"};
    QTest::newRow("deleting a return deletes its shipment")
        << QStringList{devolucion(100, 1, 0),
                       "DELETE FROM CABECERARMACLIENTES WHERE IDCABRMA = 100"}
        << QString() << "SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 100"
        << QStringList{"0"};
    QTest::newRow("deleting a note leaves its shipment (no key ties them)")
        << QStringList{albaran(100, 1, "SEUR"),
                       "DELETE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 100"}
        << QString() << "SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE ALBARANVENTA = 100"
        << QStringList{"1"};
    // The note's FORMAENVIO gives its shipment agency 4, and that reference is what blocks the
    // delete.
    QTest::newRow("an agency with shipments cannot be deleted")
        << QStringList{albaran(100, 1, "MRW"),
                       "DELETE FROM AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE = 4"}
        << "FKALBARANESVENTA_AUX4"
        << "SELECT COUNT(*) FROM AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE = 4"
        << QStringList{"1"};
}

void TestEsquemaDisparadores::disparadores() {
    QFETCH(QStringList, sentencias);
    QFETCH(QString, error);
    QFETCH(QString, consulta);
    QFETCH(QStringList, esperado);

    db::Transaction t(host_->database());
    for (qsizetype i = 0; i < sentencias.size(); ++i) {
        // Only the last statement may fail. In the carrier invoice row there are seven, five from
        // the builder and two more, so the one at index 6 is expected to throw. An error in an
        // earlier one leaves the function as an exception.
        const bool debeFallar = !error.isEmpty() && i == sentencias.size() - 1;
        if (!debeFallar) {
            EjecutarSql(t, sentencias[i]);
            continue;
        }
        try {
            EjecutarSql(t, sentencias[i]);
            // QFAIL returns from the function, so a statement that wrongly succeeds never reaches
            // the final comparison.
            QFAIL(qPrintable("should have failed: " + sentencias[i]));
        } catch (const db::Error& e) {
            // A fragment is enough, since the engine's message carries more text around the
            // constraint name or error.
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
    }
    // Read before the rollback, while the uncommitted changes are still visible to this
    // transaction. The comparison waits until afterwards because a failing QCOMPARE returns at
    // once and would skip the rollback.
    const QStringList filas = Filas(t, consulta);
    t.rollback();
    QCOMPARE(filas, esperado);
}

QTEST_GUILESS_MAIN(TestEsquemaDisparadores)
#include "tst_esquemadisparadores.moc"
