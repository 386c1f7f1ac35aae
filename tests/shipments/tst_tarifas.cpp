// The tariff procedures of the module's schema: band prices, the rule beyond the last band,
// re-dispatch prices and the cost of a shipment from its stored destination.
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "support/esquema.h"

#include <QtTest>

#include <memory>

using testsupport::EjecutarSql;
using testsupport::Fila;
using testsupport::Valor;

namespace {

// Agency A, seen from a warehouse at "28001": one zone with weight bands 5, 10 and 20 kg
// at 10, 15 and 30, two destinations, and re-dispatch bands 10 and 50 kg at 4 and 8.
constexpr int kAgencia = 20;
// The statements below spell this id and the agency's as the literal 20, so changing either
// constant means changing the SQL as well. The equal values are harmless because the rows live in
// different tables.
constexpr int kAlmacen = 20;

// Run in this order: the bands and destinations select IDZONAS from the zone row, whose id the
// database assigns, so the zone must exist first. Beyond the last band, an interval is 5 kg and
// costs the zone's PRECIOKG of 2 for the normal price, or the agency's PRECIOKGR of 3 for
// re-dispatch. Destination 08001 needs no re-dispatch and 08200 does.
const char* const kTarifa[] = {
    "INSERT INTO AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE, CODIGO, NOMBRE, GRUPOEMPRESAS, "
    "KGSUPERADOS, INTERVALOKG, PRECIOKGR) VALUES (20, 'AGA', 'AGENCIA A', 1, 1, 5, 3)",
    "INSERT INTO ALMACENES (IDALMACENES, CODIGO, NOMBRE, GRUPOEMPRESAS, CODIGOPOSTAL) "
    "VALUES (20, 'A20', 'Almacén Sol', 1, '28001')",
    "INSERT INTO ZONAS_AGENCIAS (AGENCIA, NOMBREZONA, CODIGOZONA, CPOSTAL, LOCALIDAD, PRECIOKG, "
    "GRUPOEMPRESAS) VALUES (20, 'BARCELONA', 'Z', '28001', 'MADRID', 2, 1)",
    "INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, PALETS) "
    "SELECT 1, IDZONAS, 5, 10, 0 FROM ZONAS_AGENCIAS WHERE AGENCIA = 20",
    "INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, PALETS) "
    "SELECT 2, IDZONAS, 10, 15, 0 FROM ZONAS_AGENCIAS WHERE AGENCIA = 20",
    "INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, PALETS) "
    "SELECT 3, IDZONAS, 20, 30, 0 FROM ZONAS_AGENCIAS WHERE AGENCIA = 20",
    "INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, LOCALIDAD, REEXPEDICION, CODIGOPAIS) "
    "SELECT 1, IDZONAS, '08001', 'BARCELONA', 0, 'ES' FROM ZONAS_AGENCIAS WHERE AGENCIA = 20",
    "INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, LOCALIDAD, REEXPEDICION, CODIGOPAIS) "
    "SELECT 2, IDZONAS, '08200', 'SABADELL', 1, 'ES' FROM ZONAS_AGENCIAS WHERE AGENCIA = 20",
    "INSERT INTO TARIFAS_REEXPEDICION (IDTARIFAS_REEXPEDICION, AGENCIA, PESO, PRECIO) "
    "VALUES (1, 20, 10, 4)",
    "INSERT INTO TARIFAS_REEXPEDICION (IDTARIFAS_REEXPEDICION, AGENCIA, PESO, PRECIO) "
    "VALUES (2, 20, 50, 8)",
};

// A null or invalid value converts to 0.0, so a test that must tell null from zero has to look at
// isValid() first.
double numero(const QVariant& valor) {
    return valor.toDouble();
}

}  // namespace

// The tests share one database holding the base tariff. They change it inside transactions that
// are rolled back, which keeps the expected prices independent of the order in which the tests
// run.
class TestTarifas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void precioDeBanda_data();
    void precioDeBanda();
    void demasiadosIntervalosDesbordan();
    void precioDeReexpedicion_data();
    void precioDeReexpedicion();
    void costeSinAlbaran_data();
    void costeSinAlbaran();
    void costeSinAgenciaNiDestino();
    void busquedasQueEncuentranVariasFilasFallan_data();
    void busquedasQueEncuentranVariasFilasFallan();

private:
    // Id of the agency's one base zone, read back after the inserts because the database chooses
    // it. It stays 0 until initTestCase has run.
    int zona_ = 0;
    std::unique_ptr<fixtures::HostDatabase> host_;
};

// The base tariff is committed so that the later transactions can see it. The zone check comes
// last; if it fails, QtTest skips the test functions instead of running them against a missing
// zone.
void TestTarifas::initTestCase() {
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema());
    db::Transaction t(host_->database());
    // The statements are UTF-8 text and one of them has an accented letter, so they are converted
    // explicitly.
    for (const char* sql : kTarifa) EjecutarSql(t, QString::fromUtf8(sql));
    zona_ = Valor(t, "SELECT IDZONAS FROM ZONAS_AGENCIAS WHERE AGENCIA = 20").toInt();
    t.commit();
    QVERIFY(zona_ > 0);
}

// Each case changes the tariff inside its own transaction, rolled back at the end.
void TestTarifas::precioDeBanda_data() {
    QTest::addColumn<QStringList>("cambios");
    QTest::addColumn<double>("kilos");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QVariant>("precio");
    QTest::addColumn<QVariant>("noTrabaja");

    // A default-constructed QVariant is invalid and stands for SQL NULL in the expected columns.
    // Inside the bands the PARNOTRABAJA flag is expected to be null, not 0.
    const QVariant nulo;
    QTest::newRow("exactly a band's weight")
        << QStringList() << 10.0 << 0 << QVariant(15.0) << nulo;
    QTest::newRow("between bands: the next one up")
        << QStringList() << 12.0 << 0 << QVariant(30.0) << nulo;
    // Kind 1 has no bands in the base tariff, so even 1 kg has a null price and the flag set. That
    // differs from a weight beyond the last band, where the refused price is 0.
    QTest::newRow("no bands of the kind") << QStringList() << 1.0 << 1 << nulo << QVariant(1);
    // 25 kg is 5 kg over the 20 kg band, which makes one interval: 30 + 1 * 2 = 32.
    QTest::newRow("beyond, KGSUPERADOS 1: last band plus intervals")
        << QStringList() << 25.0 << 0 << QVariant(32.0) << QVariant(0);
    // Here the band price is dropped and the whole weight is counted in intervals: 25 / 5 = 5, and
    // 5 * 2 = 10.
    QTest::newRow("beyond, KGSUPERADOS 0: every interval")
        << QStringList{"UPDATE AGENCIASTRANSPORTE SET KGSUPERADOS = 0 WHERE IDAGENCIASTRANSPORTE = 20"}
        << 25.0 << 0 << QVariant(10.0) << QVariant(0);
    QTest::newRow("beyond, KGSUPERADOS 2: not carried")
        << QStringList{"UPDATE AGENCIASTRANSPORTE SET KGSUPERADOS = 2 WHERE IDAGENCIASTRANSPORTE = 20"}
        << 25.0 << 0 << QVariant(0.0) << QVariant(1);
    QTest::newRow("beyond, unknown KGSUPERADOS: nulls read as 0")
        << QStringList{"UPDATE AGENCIASTRANSPORTE SET KGSUPERADOS = 7 WHERE IDAGENCIASTRANSPORTE = 20"}
        << 25.0 << 0 << QVariant(0.0) << QVariant(0);
    // With an interval of 0 the excess cannot be divided into intervals, so the expected outcome
    // is a refusal with price 0 and not a database error.
    QTest::newRow("beyond without interval: not carried")
        << QStringList{"UPDATE AGENCIASTRANSPORTE SET INTERVALOKG = 0 WHERE IDAGENCIASTRANSPORTE = 20"}
        << 25.0 << 0 << QVariant(0.0) << QVariant(1);
    // PRECIOKGR belongs to re-dispatch, yet leaving it null makes the normal price beyond the
    // bands unavailable too.
    QTest::newRow("beyond without re-dispatch price: not carried either")
        << QStringList{"UPDATE AGENCIASTRANSPORTE SET PRECIOKGR = NULL WHERE IDAGENCIASTRANSPORTE = 20"}
        << 25.0 << 0 << QVariant(0.0) << QVariant(1);
    // the interval rest is an integer: 0.4 kg over the last band is not charged, 0.6 kg is
    QTest::newRow("20.4 kg") << QStringList() << 20.4 << 0 << QVariant(30.0) << QVariant(0);
    // The 0.6 kg rest rounds to 1 and opens a further interval, giving 30 + 2 = 32, while 0.4 kg
    // rounds to 0 and leaves the price at 30.
    QTest::newRow("20.6 kg") << QStringList() << 20.6 << 0 << QVariant(32.0) << QVariant(0);
    QTest::newRow("fixed amount of the band")
        << QStringList{"UPDATE TARIFAS_AGENCIAS SET FIJOPORTRAMO = 2 WHERE IDTARIFAS_AGENCIAS = 2"}
        << 10.0 << 0 << QVariant(17.0) << nulo;
    // 8 kg falls in the 10 kg band at 15, so 8 * 15 = 120, and the fixed 2 is added once
    // afterwards. Adding it before multiplying would give 136.
    QTest::newRow("price per kilogram, then the fixed amount")
        << QStringList{"UPDATE TARIFAS_AGENCIAS SET FIJOPORTRAMO = 2 WHERE IDTARIFAS_AGENCIAS = 2",
                       "UPDATE AGENCIASTRANSPORTE SET TARIFA_PRECIO_POR_KILO = 1 "
                       "WHERE IDAGENCIASTRANSPORTE = 20"}
        << 8.0 << 0 << QVariant(122.0) << nulo;
    // The price beyond the bands is already a total of 30 + 2, so multiplying it by 25 kg would
    // charge the weight twice.
    QTest::newRow("per kilogram does not multiply beyond the bands")
        << QStringList{"UPDATE AGENCIASTRANSPORTE SET TARIFA_PRECIO_POR_KILO = 1 "
                       "WHERE IDAGENCIASTRANSPORTE = 20"}
        << 25.0 << 0 << QVariant(32.0) << QVariant(0);
    // The new band has kind 1 in PALETS, so a quantity of 2 finds it at 55. The weight band of 5
    // would also hold 2, but it is of kind 0 and must not be picked.
    QTest::newRow("pallet bands are a kind of their own")
        << QStringList{"INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, PALETS) "
                       "SELECT 9, IDZONAS, 2, 55, 1 FROM ZONAS_AGENCIAS WHERE AGENCIA = 20"}
        << 2.0 << 1 << QVariant(55.0) << nulo;
}

void TestTarifas::precioDeBanda() {
    QFETCH(QStringList, cambios);
    QFETCH(double, kilos);
    QFETCH(int, tipo);
    QFETCH(QVariant, precio);
    QFETCH(QVariant, noTrabaja);

    db::Transaction t(host_->database());
    for (const QString& sql : cambios) EjecutarSql(t, sql);
    // The plain place markers format the number in the C locale, so 20.4 reaches the SQL with a
    // decimal point whatever the system's language.
    const QVariantList fila = Fila(
        t, QStringLiteral("SELECT AUXPRECIOTARIFA, PARNOTRABAJA FROM PRTARIFA(%1, %2, %3, 0, %4)")
               .arg(kAgencia)
               .arg(zona_)
               .arg(kilos)
               .arg(tipo));
    // Rolled back before the comparisons, because a failing QCOMPARE leaves the function at once
    // and the case's changes must not reach the next one.
    t.rollback();
    QCOMPARE(fila.size(), 2);
    // Null is compared separately from the amount; otherwise a null price would pass as 0.
    QCOMPARE(fila[0].isValid(), precio.isValid());
    if (precio.isValid()) QCOMPARE(numero(fila[0]), precio.toDouble());
    QCOMPARE(fila[1].isValid(), noTrabaja.isValid());
    if (noTrabaja.isValid()) QCOMPARE(fila[1].toInt(), noTrabaja.toInt());
}

void TestTarifas::demasiadosIntervalosDesbordan() {
    // the whole-interval count is a small integer
    db::Transaction t(host_->database());
    // With KGSUPERADOS at 0 and an interval of 1 kg, the number of intervals equals the weight, so
    // the next two queries sit on either side of the limit.
    EjecutarSql(t,
                "UPDATE AGENCIASTRANSPORTE SET KGSUPERADOS = 0, INTERVALOKG = 1 "
                "WHERE IDAGENCIASTRANSPORTE = 20");
    // 32767 is the largest 16-bit signed value and still works, giving 32767 * 2 = 65534.
    QCOMPARE(
        numero(Valor(t, QStringLiteral("SELECT AUXPRECIOTARIFA FROM PRTARIFA(20, %1, 32767, 0, 0)")
                            .arg(zona_))),
        32767.0 * 2);
    // One kilogram more no longer fits the count, and the procedure must raise an error instead of
    // returning a wrapped price.
    QVERIFY_THROWS_EXCEPTION(
        db::Error,
        Valor(t, QStringLiteral("SELECT AUXPRECIOTARIFA FROM PRTARIFA(20, %1, 32768, 0, 0)")
                     .arg(zona_)));
    t.rollback();
}

void TestTarifas::precioDeReexpedicion_data() {
    QTest::addColumn<QStringList>("cambios");
    QTest::addColumn<double>("kilos");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QVariant>("precio");
    QTest::addColumn<QVariant>("noTrabaja");

    const QVariant nulo;
    const QString porKilo = QStringLiteral(
        "UPDATE AGENCIASTRANSPORTE SET TARIFA_PRECIO_POR_KILO = 1 WHERE IDAGENCIASTRANSPORTE = 20");
    // 12 kg is above the 10 kg band, so the 50 kg band applies with its price of 8.
    QTest::newRow("within the bands") << QStringList() << 12.0 << 0 << QVariant(8.0) << nulo;
    // 10 kg beyond the 50 kg band: 2 intervals at PRECIOKGR 3 over the band's 8
    QTest::newRow("beyond the bands")
        << QStringList() << 60.0 << 0 << QVariant(14.0) << QVariant(0);
    // 8 kg uses the 10 kg band at 4 per kilogram: 8 * 4 = 32.
    QTest::newRow("per kilogram, within")
        << QStringList{porKilo} << 8.0 << 0 << QVariant(32.0) << nulo;
    QTest::newRow("per kilogram, beyond: a total already")
        << QStringList{porKilo} << 60.0 << 0 << QVariant(14.0) << QVariant(0);
    // The fixed amount is added to the band price: 4 + 1.5 = 5.5.
    QTest::newRow("fixed amount")
        << QStringList{"UPDATE TARIFAS_REEXPEDICION SET FIJOPORTRAMO = 1.5 "
                       "WHERE IDTARIFAS_REEXPEDICION = 1"}
        << 10.0 << 0 << QVariant(5.5) << nulo;
    // The price is multiplied by the number of pallets without the per-kilogram setting: 3 * 5 =
    // 15.
    QTest::newRow("pallets: price per pallet")
        << QStringList{"INSERT INTO TARIFAS_REEXPEDICION (IDTARIFAS_REEXPEDICION, AGENCIA, PESO, "
                       "PRECIO, PALETS) VALUES (3, 20, 10, 5, 1)"}
        << 3.0 << 1 << QVariant(15.0) << nulo;
    // The new pallet band of 30 is the lightest that holds 25, but the request is by weight. The
    // search does not go on to the 50 kg band at 8; the expected price is 0 with a null flag.
    QTest::newRow("the lightest band holding it is of the other kind")
        << QStringList{"INSERT INTO TARIFAS_REEXPEDICION (IDTARIFAS_REEXPEDICION, AGENCIA, PESO, "
                       "PRECIO, PALETS) VALUES (3, 20, 30, 5, 1)"}
        << 25.0 << 0 << QVariant(0.0) << nulo;
    // With no bands at all the price is null and the flag 1, whereas a band of the wrong kind
    // gives price 0 and no flag.
    QTest::newRow("agency without re-dispatch bands")
        << QStringList{"DELETE FROM TARIFAS_REEXPEDICION WHERE AGENCIA = 20"} << 12.0 << 0 << nulo
        << QVariant(1);
}

void TestTarifas::precioDeReexpedicion() {
    QFETCH(QStringList, cambios);
    QFETCH(double, kilos);
    QFETCH(int, tipo);
    QFETCH(QVariant, precio);
    QFETCH(QVariant, noTrabaja);

    db::Transaction t(host_->database());
    for (const QString& sql : cambios) EjecutarSql(t, sql);
    const QVariantList fila =
        Fila(t, QStringLiteral(
                    "SELECT AUXPRECIOREEXP, PARNOTRABAJA FROM PRTARIFAREEXPEDICION(%1, %2, %3, %4)")
                    .arg(kAgencia)
                    .arg(zona_)
                    .arg(kilos)
                    .arg(tipo));
    // As with the band prices, the rollback precedes the comparisons so that a failed case leaves
    // nothing behind.
    t.rollback();
    QCOMPARE(fila.size(), 2);
    QCOMPARE(fila[0].isValid(), precio.isValid());
    if (precio.isValid()) QCOMPARE(numero(fila[0]), precio.toDouble());
    QCOMPARE(fila[1].isValid(), noTrabaja.isValid());
    if (noTrabaja.isValid()) QCOMPARE(fila[1].toInt(), noTrabaja.toInt());
}

// The column cpDestino holds the postcode or prefix at which the search ended, which shows which
// step matched: the full code first, then three digits, then two.
void TestTarifas::costeSinAlbaran_data() {
    QTest::addColumn<QStringList>("cambios");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<double>("kilos");
    QTest::addColumn<double>("coste");
    QTest::addColumn<double>("banda");
    QTest::addColumn<double>("reexpedicion");
    QTest::addColumn<QString>("cpDestino");
    QTest::addColumn<int>("cambioAgencia");

    QTest::newRow("exact destination")
        << QStringList() << "08001" << 12.0 << 30.0 << 30.0 << 0.0 << "08001" << 0;
    // Fuel is added first: 30 + 10 % = 33. One per cent insurance would come to well under 1, so
    // the minimum of 3 applies and the cost is 36. The band price is still reported as 30, without
    // surcharges.
    QTest::newRow("fuel, then insurance at its minimum")
        << QStringList{"UPDATE AGENCIASTRANSPORTE SET PORCENTAJERECARGOFUEL = 10, "
                       "SEGURO_PORCENTAJEPORDEFECTO = 1, SEGURO_MINIMO = 3 "
                       "WHERE IDAGENCIASTRANSPORTE = 20"}
        << "08001" << 12.0 << 36.0 << 30.0 << 0.0 << "08001" << 0;
    // Ten per cent of 30 is 3, above the minimum of 1, so the cost is 30 + 3 = 33.
    QTest::newRow("insurance above its minimum")
        << QStringList{"UPDATE AGENCIASTRANSPORTE SET SEGURO_PORCENTAJEPORDEFECTO = 10, "
                       "SEGURO_MINIMO = 1 WHERE IDAGENCIASTRANSPORTE = 20"}
        << "08001" << 12.0 << 33.0 << 30.0 << 0.0 << "08001" << 0;
    // 08201 has no entry of its own, but 082 finds 08200, which is re-dispatched. At 12 kg that
    // adds the 50 kg re-dispatch band: 30 + 8 = 38.
    QTest::newRow("town by its three-digit prefix, re-dispatched")
        << QStringList() << "08201" << 12.0 << 38.0 << 30.0 << 8.0 << "082" << 0;
    // 089 finds nothing, and 08 fits both 08001 and 08200. The price without re-dispatch is
    // expected, so two matches in the same zone are not an error.
    QTest::newRow("two-digit prefix: a provincial capital")
        << QStringList() << "08950" << 12.0 << 30.0 << 30.0 << 0.0 << "08" << 0;
    // Neither the code nor its prefixes match, so the prices are 0 and the change-of-agency output
    // is 1. The last prefix tried, 46, is still reported.
    QTest::newRow("unknown province: another agency")
        << QStringList() << "46001" << 12.0 << 0.0 << 0.0 << 0.0 << "46" << 1;
    // 27 kg is 7 kg over the last band. That is one whole interval of 5 and a rest of 2, which
    // counts as another: 30 + 2 * 2 = 34.
    QTest::newRow("two intervals beyond the last band")
        << QStringList() << "08001" << 27.0 << 34.0 << 34.0 << 0.0 << "08001" << 0;
    // 2500 kg passes the threshold of 2000, so the band of kind 2 is used at 120 per tonne: 2.5 *
    // 120 = 300. The band price column is expected to be scaled as well.
    QTest::newRow("tonnes from the zone's threshold: the whole cost scales")
        << QStringList{"UPDATE ZONAS_AGENCIAS SET CAMBIO_A_TONELADA_DESDE_KG = 2000 WHERE AGENCIA = 20",
                       "INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, PALETS) "
                       "SELECT 8, IDZONAS, 5000, 120, 2 FROM ZONAS_AGENCIAS WHERE AGENCIA = 20"}
        << "08001" << 2500.0 << 300.0 << 300.0 << 0.0 << "08001" << 0;
    // No band of kind 2 is added here; 12 kg is under the threshold and must be priced from the
    // ordinary weight bands.
    QTest::newRow("below the threshold stays by weight")
        << QStringList{"UPDATE ZONAS_AGENCIAS SET CAMBIO_A_TONELADA_DESDE_KG = 2000 WHERE AGENCIA = 20"}
        << "08001" << 12.0 << 30.0 << 30.0 << 0.0 << "08001" << 0;
    // a town whose three digits find nothing falls back to two, and so to the capital's price
    QTest::newRow("a province entry found by the two-digit prefix")
        << QStringList{"INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, CODIGOPAIS, REEXPEDICION) "
                       "SELECT 3, IDZONAS, '43001', 'ES', 1 FROM ZONAS_AGENCIAS WHERE AGENCIA = 20"}
        << "43201" << 12.0 << 38.0 << 30.0 << 8.0 << "43" << 0;
    // With 08001 moved to Portugal, a shipment without a country no longer finds it. The search
    // falls to 08, where 08200 is the one Spanish entry left, so re-dispatch is charged: 30 + 8 =
    // 38.
    QTest::newRow("another country's destination does not match")
        << QStringList{"UPDATE DESTINOS SET CODIGOPAIS = 'PT' WHERE IDDESTINOS = 1"} << "08001"
        << 12.0 << 38.0 << 30.0 << 8.0 << "08" << 0;
    // The same change as in the previous case, but the shipment itself is now Portuguese, so the
    // exact destination is found again without re-dispatch.
    QTest::newRow("the shipment's own country")
        << QStringList{"UPDATE DESTINOS SET CODIGOPAIS = 'PT' WHERE IDDESTINOS = 1"} << "PT:08001"
        << 12.0 << 30.0 << 30.0 << 0.0 << "08001" << 0;
}

void TestTarifas::costeSinAlbaran() {
    QFETCH(QStringList, cambios);
    QFETCH(QString, destino);
    QFETCH(double, kilos);
    QFETCH(double, coste);
    QFETCH(double, banda);
    QFETCH(double, reexpedicion);
    QFETCH(QString, cpDestino);
    QFETCH(int, cambioAgencia);

    // "country:code" gives the shipment a country; without one it is Spain
    const QStringList partes = destino.split(u':');
    // The quotes are part of the value because the place marker in the insert is unquoted; that
    // way NULL can go in as a keyword and not as text.
    const QString pais = partes.size() > 1 ? u'\'' + partes[0] + u'\'' : QStringLiteral("NULL");
    db::Transaction t(host_->database());
    for (const QString& sql : cambios) EjecutarSql(t, sql);
    // The procedure reads the destination from a stored shipment, so a minimal row is inserted and
    // its generated id passed on. The row disappears with the rollback.
    const int expedicion =
        Valor(t, QStringLiteral("INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CPDESTINO_TRANSPORTE, "
                                "DESTINATARIO_PAISCOD) VALUES (1, '%1', %2) "
                                "RETURNING IDALBARANESVENTA_AUX")
                     .arg(partes.last(), pais))
            .toInt();
    const QVariantList fila = Fila(
        t, QStringLiteral("SELECT PARGASTOSTRANSPORTE, PARPRECIOTARIFA, PARPRECIOREEXPEDICION, "
                          "PARPESOSALIDA, PARAGENCIASALIDA, PARCAMBIOAGENCIA, PARNOTRABAJA, "
                          "PARNOMBREZONA, PARCPDESTINO, PARLOCALIDADDESTINO "
                          "FROM PRCALCULOTRANSPORTENOALBARAN(%1, 0, %2, 1, 0, %3, %4, 0)")
               .arg(kAlmacen)
               .arg(expedicion)
               .arg(kAgencia)
               .arg(kilos));
    t.rollback();
    QCOMPARE(fila.size(), 10);
    QCOMPARE(numero(fila[0]), coste);
    QCOMPARE(numero(fila[1]), banda);
    QCOMPARE(numero(fila[2]), reexpedicion);
    QCOMPARE(numero(fila[3]), kilos);
    QCOMPARE(fila[4].toInt(), kAgencia);
    QCOMPARE(fila[5].toInt(), cambioAgencia);
    QCOMPARE(fila[8].toString(), cpDestino);
    // The zone names are checked when a destination was found. In the unknown-province case no
    // zone applies, so there is nothing to compare.
    if (cambioAgencia == 0) {
        // the zone's own names: its locality is the origin's
        QCOMPARE(fila[7].toString(), QStringLiteral("BARCELONA"));
        QCOMPARE(fila[9].toString(), QStringLiteral("MADRID"));
    }
}

void TestTarifas::costeSinAgenciaNiDestino() {
    db::Transaction t(host_->database());
    // The minimum is set on the agency so that the two calls below differ: it is charged when an
    // agency is given and not when the agency is null.
    EjecutarSql(t,
                "UPDATE AGENCIASTRANSPORTE SET SEGURO_MINIMO = 3 WHERE IDAGENCIASTRANSPORTE = 20");
    const int expedicion = Valor(t,
                                 "INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CPDESTINO_TRANSPORTE) "
                                 "VALUES (1, '46001') RETURNING IDALBARANESVENTA_AUX")
                               .toInt();
    // no destination: another agency, yet the insurance minimum is charged
    QVariantList fila = Fila(t, QStringLiteral("SELECT PARGASTOSTRANSPORTE, PARCAMBIOAGENCIA "
                                               "FROM PRCALCULOTRANSPORTENOALBARAN(20, 0, %1, 1, 0, "
                                               "20, 12, 0)")
                                    .arg(expedicion));
    // No zone serves 46001, so the transport price is 0 and the whole cost is the insurance
    // minimum.
    QCOMPARE(numero(fila[0]), 3.0);
    QCOMPARE(fila[1].toInt(), 1);
    // no agency: -1, and nothing is found
    fila =
        Fila(t, QStringLiteral("SELECT PARGASTOSTRANSPORTE, PARAGENCIASALIDA, PARCAMBIOAGENCIA, "
                               "PARPESOSALIDA FROM PRCALCULOTRANSPORTENOALBARAN(20, 0, %1, 1, 0, "
                               "NULL, NULL, 0)")
                    .arg(expedicion));
    // With a null agency there is no row to take the minimum from, so the cost is 0, in contrast
    // to the 3 above.
    QCOMPARE(numero(fila[0]), 0.0);
    QCOMPARE(fila[1].toInt(), -1);
    QCOMPARE(fila[2].toInt(), 1);
    QCOMPARE(numero(fila[3]), 0.0);
    t.rollback();
}

// These searches expect a single row. The cases add rows that make the result ambiguous, and the
// call must then fail instead of choosing one of them.
void TestTarifas::busquedasQueEncuentranVariasFilasFallan_data() {
    QTest::addColumn<QStringList>("cambios");
    QTest::addColumn<QString>("destino");

    // A second 08001 in the same zone makes the exact search ambiguous. Two matches for a prefix
    // in one zone are accepted, as the 08950 case of the cost test shows.
    QTest::newRow("two exact destinations for one origin")
        << QStringList{"INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, CODIGOPAIS) "
                       "SELECT 3, IDZONAS, '08001', 'ES' FROM ZONAS_AGENCIAS WHERE AGENCIA = 20"}
        << "08001";
    // 08999 has no exact or three-digit match, so the prefix 08 is used. It fits destinations in
    // the base zone and in zone 900, and their thresholds differ: none in the first and 500 in the
    // second.
    QTest::newRow("matching zones with different tonnes thresholds")
        << QStringList{"INSERT INTO ZONAS_AGENCIAS (IDZONAS, AGENCIA, NOMBREZONA, CPOSTAL, PRECIOKG, "
                       "CAMBIO_A_TONELADA_DESDE_KG) VALUES (900, 20, 'OTRA', '28001', 2, 500)",
                       "INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, CODIGOPAIS) "
                       "VALUES (3, 900, '08300', 'ES')"}
        << "08999";
}

void TestTarifas::busquedasQueEncuentranVariasFilasFallan() {
    QFETCH(QStringList, cambios);
    QFETCH(QString, destino);

    db::Transaction t(host_->database());
    for (const QString& sql : cambios) EjecutarSql(t, sql);
    const int expedicion =
        Valor(t, QStringLiteral("INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CPDESTINO_TRANSPORTE) "
                                "VALUES (1, '%1') RETURNING IDALBARANESVENTA_AUX")
                     .arg(destino))
            .toInt();
    // The exception is caught by hand because its text matters: a bad column name or a missing
    // table would also raise db::Error and must not pass as the expected failure.
    try {
        Fila(t, QStringLiteral("SELECT PARGASTOSTRANSPORTE FROM "
                               "PRCALCULOTRANSPORTENOALBARAN(20, 0, %1, 1, 0, 20, 12, 0)")
                    .arg(expedicion));
        QFAIL("the call should have failed");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains("multiple rows in singleton select"),
                 qPrintable(e.message()));
    }
    t.rollback();
}

// Creates a QCoreApplication without any GUI, so the test runs on a machine with no display.
QTEST_GUILESS_MAIN(TestTarifas)
#include "tst_tarifas.moc"
