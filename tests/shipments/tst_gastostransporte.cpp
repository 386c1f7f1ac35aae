// The expected freight cost of a shipment: from its document through the host's cost
// procedures (replaced here by bodies that log their inputs and answer set outputs), and of a
// shipment without a document through the module's own procedure when it is saved.
#include "shell/TDatos.h"
#include "shipments/listaexpediciones.h"
#include "support/entornoexpediciones.h"
#include "support/esquema.h"

#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"

#include <QtTest>

#include <memory>

namespace {

// The label window as the freight cost sees it.
class VentanaPrueba : public VentanaEtiquetaTracking {
public:
    // The agency the window reports as the previous one; the test sets it before the shipment is
    // saved.
    int Anterior = 0;
    // Counts the redraws asked for, so that a test can tell one from none.
    int Redibujos = 0;
    int AgenciaAnterior() const override { return Anterior; }
    void RedibujarCodigoBarras() override { ++Redibujos; }
};

// The outputs the test bodies answer, and the inputs they log.
const char* const kPreparacion[] = {
    "CREATE TABLE PRUEBA_SALIDA (COSTE DOUBLE PRECISION, AGENCIA INTEGER, ZONA VARCHAR(25), "
    "CP VARCHAR(10), LOCALIDAD VARCHAR(35))",
    "CREATE TABLE PRUEBA_ENTRADAS (ID INTEGER, ENTRADAS VARCHAR(200))",
    "CREATE GENERATOR GENPRUEBA",
};

// Both bodies write one log line and then copy the single row of PRUEBA_SALIDA into their outputs;
// outputs not named in the INTO stay null. The prefix tells which procedure ran, "A:" for a
// delivery note and "R:" for a return. The inputs follow in parameter order, weight with two
// decimals. Joining with || gives null as soon as one part is null, so a null input would empty
// the whole line.
const char* const kProcedimientos[] = {
    "CREATE OR ALTER PROCEDURE PRCALCULOGASTOSTRANSPORTE (\n"
    "  PARIDAGENCIA INTEGER, PARIDALMACEN INTEGER, PARIDCLIENTE INTEGER, PARIDALBARAN INTEGER,\n"
    "  PAREMPRESA INTEGER, PARKILOS DOUBLE PRECISION, ESALBARAN SMALLINT, SERVIDASN SMALLINT,\n"
    "  PARPALETS INTEGER)\n"
    "RETURNS (\n"
    "  PARGASTOSTRANSPORTE DOUBLE PRECISION, PARPRECIOTARIFA DOUBLE PRECISION,\n"
    "  PARPRECIOREEXPEDICION DOUBLE PRECISION, PARPESOSALIDA DOUBLE PRECISION,\n"
    "  PARAGENCIASALIDA INTEGER, PARCAMBIOAGENCIA SMALLINT, PARNOTRABAJA SMALLINT,\n"
    "  PARNOMBREZONA VARCHAR(25), PARCPDESTINO VARCHAR(10), PARLOCALIDADDESTINO VARCHAR(35))\n"
    "AS\n"
    "BEGIN\n"
    "  INSERT INTO PRUEBA_ENTRADAS VALUES (GEN_ID(GENPRUEBA, 1), 'A:' || :PARIDAGENCIA || ',' ||\n"
    "    :PARIDALMACEN || ',' || :PARIDCLIENTE || ',' || :PARIDALBARAN || ',' || :PAREMPRESA ||\n"
    "    ',' || CAST(:PARKILOS AS NUMERIC(9, 2)) || ',' || :ESALBARAN || ',' || :SERVIDASN || ',' || :PARPALETS);\n"
    "  SELECT COSTE, AGENCIA, ZONA, CP, LOCALIDAD FROM PRUEBA_SALIDA\n"
    "  INTO :PARGASTOSTRANSPORTE, :PARAGENCIASALIDA, :PARNOMBREZONA, :PARCPDESTINO,\n"
    "    :PARLOCALIDADDESTINO;\n"
    "END",
    "CREATE OR ALTER PROCEDURE PRCALCULOGASTOSTRANSPORTERMACLI (\n"
    "  PARIDAGENCIA INTEGER, PARIDALMACEN INTEGER, PARIDCLIENTE INTEGER, PARIDRMACLIENTE INTEGER,\n"
    "  PAREMPRESA INTEGER, PARKILOS DOUBLE PRECISION, PARCLIENTEAUX SMALLINT, PARPALETS INTEGER)\n"
    "RETURNS (\n"
    "  PARGASTOSTRANSPORTE DOUBLE PRECISION, PARPRECIOTARIFA DOUBLE PRECISION,\n"
    "  PARPRECIOREEXPEDICION DOUBLE PRECISION, PARPESOSALIDA DOUBLE PRECISION,\n"
    "  PARAGENCIASALIDA INTEGER, PARCAMBIOAGENCIA SMALLINT, PARNOTRABAJA SMALLINT,\n"
    "  PARNOMBREZONA VARCHAR(25), PARCPDESTINO VARCHAR(10), PARLOCALIDADDESTINO VARCHAR(35))\n"
    "AS\n"
    "BEGIN\n"
    "  INSERT INTO PRUEBA_ENTRADAS VALUES (GEN_ID(GENPRUEBA, 1), 'R:' || :PARIDAGENCIA || ',' ||\n"
    "    :PARIDALMACEN || ',' || :PARIDCLIENTE || ',' || :PARIDRMACLIENTE || ',' || :PAREMPRESA ||\n"
    "    ',' || CAST(:PARKILOS AS NUMERIC(9, 2)) || ',' || :PARCLIENTEAUX || ',' || :PARPALETS);\n"
    "  SELECT COSTE, AGENCIA, ZONA, CP, LOCALIDAD FROM PRUEBA_SALIDA\n"
    "  INTO :PARGASTOSTRANSPORTE, :PARAGENCIASALIDA, :PARNOMBREZONA, :PARCPDESTINO,\n"
    "    :PARLOCALIDADDESTINO;\n"
    "END",
};

}  // namespace

// Tests set the procedures' answer with salida, run a calculation, and compare the logged inputs
// and the rows written back. The tests of shipments without a document go through post() on
// tAlbaranesVenta_Aux instead. `s1_` is the shipment of delivery note 1, looked up anew in init.
class TestGastosTransporte : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entradasYEscrituraDelCoste();
    void trackingExistenteSeConserva();
    void agenciaDelProcedimiento();
    void incrementoEnPrecisionSimple();
    void agenciaNulaOAjena_data();
    void agenciaNulaOAjena();
    void devolucionSinPortes();
    void porPalets();
    void grupoDeClienteOcasional();

    void sinAlbaranAlGrabar();
    void sinAlbaranDestinoSinAgencia();
    void sinAlbaranConVentanaDeEtiquetas_data();
    void sinAlbaranConVentanaDeEtiquetas();

private:
    void salida(const QString& coste, const QString& agencia);
    void calcularS1(double kilos = 20, int palets = 0);
    QString estado();
    std::unique_ptr<testsupport::EntornoExpediciones> e_;
    int s1_ = 0;
};

void TestGastosTransporte::init() {
    e_ = std::make_unique<testsupport::EntornoExpediciones>();
    // Tables and generator come before the procedures, whose bodies refer to them.
    for (const char* sql : kPreparacion) e_->ejecutar(QString::fromLatin1(sql));
    for (const char* sql : kProcedimientos) e_->ejecutar(QString::fromLatin1(sql));
    s1_ = e_->expedicionDeAlbaran(1);
    // The default answer, cost 20 by agency 5; a test that needs another calls salida again.
    salida("20", "5");
}

void TestGastosTransporte::cleanup() { e_.reset(); }

void TestGastosTransporte::salida(const QString& coste, const QString& agencia) {
    // The bodies read this table with a SELECT ... INTO, which fails on more than one row, so the
    // old answer goes before the new one is stored. The arguments are put in as SQL text, which
    // lets a test pass NULL.
    e_->ejecutar("DELETE FROM PRUEBA_SALIDA");
    e_->ejecutar(QString("INSERT INTO PRUEBA_SALIDA VALUES (%1, %2, 'PENINSULA', '28008', "
                         "'MADRID')").arg(coste, agencia));
}

void TestGastosTransporte::calcularS1(double kilos, int palets) {
    // The confirmation afterwards makes the written rows visible to the queries the tests then
    // run.
    e_->datos().CalcularGastosTransporte(1, 1, 1, s1_, palets, 0, 0, kilos);
    e_->confirmarPrograma();
}

// The rows a failed calculation must leave as they were.
QString TestGastosTransporte::estado() {
    // Each query has a fixed order, so two calls give equal text when no row has changed. The
    // three tables are the ones a successful calculation writes to: the shipment, the agency's
    // counter and the note's charges.
    return (e_->filas("SELECT * FROM ALBARANESVENTA_AUX ORDER BY IDALBARANESVENTA_AUX") +
            e_->filas("SELECT IDAGENCIASTRANSPORTE, TRACKING FROM AGENCIASTRANSPORTE ORDER BY 1") +
            e_->filas("SELECT IDALBARANESVENTA, PORTES, COSTE_PORTES FROM ALBARANESVENTA "
                      "ORDER BY 1"))
        .join('\n');
}

void TestGastosTransporte::entradasYEscrituraDelCoste() {
    calcularS1();
    // Reads as agency 0, warehouse 1, client 1, note 1, company 1, 20 kg, ESALBARAN 1, SERVIDASN 0
    // and no pallets.
    QCOMPARE(e_->filas("SELECT ENTRADAS FROM PRUEBA_ENTRADAS"),
             QStringList{"A:0,1,1,1,1,20.00,1,0,0"});
    // The first six values come from the procedure's answer and the client. The tracking number is
    // drawn from agency 5's counter: it stood at 700000, is raised by one, and the new value goes
    // to the shipment.
    QCOMPARE(e_->fila(QString("SELECT AGENCIATRANSPORTE, PREVISTO, CLIENTE, NOMBREZONATRANSPORTE, "
                              "CPDESTINO_TRANSPORTE, LOCALIDAD_DESTINO_TRANSPORTE, TRACKLING FROM "
                              "ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1").arg(s1_)),
             (QVariantList{5, 20.0, 1, QString("PENINSULA"), QString("28008"), QString("MADRID"),
                           QString("700001")}));
    QCOMPARE(e_->valor("SELECT TRACKING FROM AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE = 5")
                 .toDouble(),
             700001.0);
    // The cost stays at the procedure's 20, while the charge adds agency 5's percentage: 20 + 10 %
    // = 22.
    QCOMPARE(e_->fila("SELECT PORTES, COSTE_PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1"),
             (QVariantList{22.0, 20.0}));
    // The flag marks a calculation in progress and must be off again once it has ended.
    QVERIFY(!e_->datos().CalculandoGastosTransporte);
}

void TestGastosTransporte::trackingExistenteSeConserva() {
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET TRACKLING = 'X1' WHERE "
                         "IDALBARANESVENTA_AUX = %1").arg(s1_));
    calcularS1();
    QCOMPARE(e_->valor(QString("SELECT TRACKLING FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s1_)).toString(),
             QString("X1"));
    // A shipment that already has a number draws no other, so the counter stays at 700000.
    QCOMPARE(e_->valor("SELECT TRACKING FROM AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE = 5")
                 .toDouble(),
             700000.0);
}

void TestGastosTransporte::agenciaDelProcedimiento() {
    salida("20", "1");
    calcularS1();
    // The agency answered by the procedure decides which counter is used: agency 1's first number
    // is 1, and agency 5's counter is left alone.
    QCOMPARE(e_->fila(QString("SELECT AGENCIATRANSPORTE, TRACKLING FROM ALBARANESVENTA_AUX WHERE "
                              "IDALBARANESVENTA_AUX = %1").arg(s1_)),
             (QVariantList{1, QString("1")}));
    QCOMPARE(e_->filas("SELECT IDAGENCIASTRANSPORTE, CAST(TRACKING AS INTEGER) FROM "
                       "AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE IN (1, 5) ORDER BY 1"),
             (QStringList{"1|1", "5|700000"}));
    // agency 1 adds no percentage: the note keeps the spread cost
    QCOMPARE(e_->fila("SELECT PORTES, COSTE_PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1"),
             (QVariantList{20.0, 20.0}));
}

void TestGastosTransporte::incrementoEnPrecisionSimple() {
    e_->ejecutar("UPDATE AGENCIASTRANSPORTE SET PORCENTAJEINCREMENTOPORTES = 7 "
                 "WHERE IDAGENCIASTRANSPORTE = 5");
    salida("19.99", "5");
    calcularS1();
    // 19.99 plus 7 % is 21.3893, but the value stored is the nearest one in single precision. The
    // two differ by about 0.0000006, more than QCOMPARE tolerates for doubles, so a calculation in
    // double precision would fail here.
    QCOMPARE(e_->valor("SELECT PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1").toDouble(),
             21.389299392700195);
}

void TestGastosTransporte::agenciaNulaOAjena_data() {
    QTest::addColumn<QString>("agencia");
    // The text goes into salida's SQL unquoted, so this makes the procedure answer a null agency.
    QTest::newRow("nula") << "NULL";
    QTest::newRow("de otro grupo") << "6";
}

void TestGastosTransporte::agenciaNulaOAjena() {
    QFETCH(QString, agencia);
    salida("20", agencia);
    // The state is taken after salida, which changes just the helper table, and before the
    // calculation that has to fail.
    const QString antes = estado();
    e_->mensajesNuevos();
    calcularS1();
    QCOMPARE(e_->mensajesNuevos(), QStringList{"Error en el cálculo del transporte ..."});
    QCOMPARE(estado(), antes);
    // The shipment's dataset must not be left in edit after the failure, or the next use would
    // find a half-changed row.
    QVERIFY(!e_->datos().tAlbaranesVenta_Aux.editing());
}

void TestGastosTransporte::devolucionSinPortes() {
    const int s = e_->expedicionDeRMA(1);
    const QString portes =
        e_->filas("SELECT IDALBARANESVENTA, PORTES FROM ALBARANESVENTA ORDER BY 1").join(';');
    e_->mensajesNuevos();
    e_->datos().CalcularGastosTransporte(1, 1, 1, s, 0, 1, 0, 15);
    e_->confirmarPrograma();
    // the write-back of a shipment without a delivery note keeps the host's cost: it is not
    // priced again as a hand-made one, and nothing is left in edit
    QCOMPARE(e_->mensajesNuevos(), QStringList());
    QCOMPARE(e_->datos().tAlbaranesVenta_Aux.state(), data::State::Browse);
    // The prefix shows that the return's procedure was called: return 1, 15 kg, not an occasional
    // client, no pallets.
    QCOMPARE(e_->filas("SELECT ENTRADAS FROM PRUEBA_ENTRADAS"),
             QStringList{"R:0,1,1,1,1,15.00,0,0"});
    QCOMPARE(e_->valor(QString("SELECT PREVISTO FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s)).toDouble(),
             20.0);
    QCOMPARE(e_->filas("SELECT IDALBARANESVENTA, PORTES FROM ALBARANESVENTA ORDER BY 1").join(';'),
             portes);
}

void TestGastosTransporte::porPalets() {
    // One pallet and 2 kg: both figures reach the procedure as given, the pallet as the last
    // input.
    calcularS1(2, 1);
    QCOMPARE(e_->filas("SELECT ENTRADAS FROM PRUEBA_ENTRADAS"),
             QStringList{"A:0,1,1,1,1,2.00,1,0,1"});
}

void TestGastosTransporte::grupoDeClienteOcasional() {
    // return 2 is an occasional client's: its shipment has no CLIENTE
    const int s = e_->expedicionDeRMA(2);
    // Checks the starting point: were CLIENTE filled, the inputs logged below would not prove
    // where the client id came from.
    QCOMPARE(e_->fila(QString("SELECT CLIENTE, ID_CLIENTEOCASIONAL FROM ALBARANESVENTA_AUX WHERE "
                              "IDALBARANESVENTA_AUX = %1").arg(s)),
             (QVariantList{QVariant(), 1}));
    TListaExpediciones lista(e_->datos());
    lista.AplicarSeleccion();
    // The grouping table is prepared from the applied selection, so this order matters.
    lista.PrepararAgrupacion();
    TDatos& d = e_->datos();
    // Clears the ticks first, so that the group is made of this one shipment.
    d.MarcarTodasAgrupadas(false);
    data::DataSet& a = d.RxExpedicionesAgrupadas;
    int marcadas = 0;
    for (a.first(); !a.eof(); a.next()) {
        if (a.fieldByName("IdAlbaranesVenta_Aux").asInteger() != s) continue;
        a.edit();
        a.fieldByName("Seleccionar").setValue(1);
        a.post();
        ++marcadas;
    }
    // Without this, a shipment missing from the table would lead to an empty group and a less
    // clear failure further on.
    QCOMPARE(marcadas, 1);
    TDatos::ParesAgrupacion pares;
    // Grouping fills `pares`, and the confirmation works from it, so both calls need the same
    // object.
    d.Agrupar_Expediciones_Seleccionadas(pares);
    d.ConfirmarAgrupaciones(pares);
    e_->confirmarPrograma();
    // the occasional client's id, flagged as such; never the return's id as a client
    QCOMPARE(e_->filas("SELECT ENTRADAS FROM PRUEBA_ENTRADAS"),
             QStringList{"R:0,1,1,2,1,1.00,1,0"});
    // CLIENTE stays null after the write-back: the occasional client's id is used for the price
    // and not stored as an ordinary client.
    QCOMPARE(e_->fila(QString("SELECT CLIENTE, ID_CLIENTEOCASIONAL, PREVISTO, ES_REAGRUPADO FROM "
                              "ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1").arg(s)),
             (QVariantList{QVariant(), 1, 20.0, 1}));
}

void TestGastosTransporte::sinAlbaranAlGrabar() {
    TDatos& d = e_->datos();
    const int s = e_->valor("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                            "WHERE PROVEEDOR = 1").toInt();
    TvdIBDataSet& t = d.tAlbaranesVenta_Aux;
    // The dataset is closed before its parameter changes and opened again afterwards, so that it
    // holds this shipment.
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", s);
    d.AbrirdsAlbaranesVenta_Aux();
    t.edit();
    // Some change is needed for post() to have a row to save; saving is what starts the pricing.
    t.fieldByName("BULTOS").setValue(1);
    e_->mensajesNuevos();
    t.post();
    QCOMPARE(e_->mensajesNuevos(), QStringList());
    // After the save the row is in edit again, holding the new cost not yet posted, which is why
    // the test ends with cancel().
    QCOMPARE(t.state(), data::State::Edit);
    // The 5 comes from the module's own procedure; the bodies installed in init would have
    // answered 20.
    QCOMPARE(t.fieldByName("PREVISTO").asFloat(), 5.0);
    // without the label window no number is drawn
    QCOMPARE(t.fieldByName("TRACKLING").asString(), QString());
    t.cancel();
    t.close();
}

void TestGastosTransporte::sinAlbaranDestinoSinAgencia() {
    TDatos& d = e_->datos();
    const int s = e_->valor("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                            "WHERE PROVEEDOR = 1").toInt();
    // A postcode that finds no agency, and an old cost of 7 that can be recognised if it survives.
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET CPDESTINO_TRANSPORTE = '99999', "
                         "PREVISTO = 7 WHERE IDALBARANESVENTA_AUX = %1").arg(s));
    TvdIBDataSet& t = d.tAlbaranesVenta_Aux;
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", s);
    d.AbrirdsAlbaranesVenta_Aux();
    t.edit();
    t.fieldByName("BULTOS").setValue(1);
    e_->mensajesNuevos();
    t.post();
    // Kept in a variable because mensajesNuevos hands over a message once, and two checks need it.
    const QStringList avisos = e_->mensajesNuevos();
    QCOMPARE(avisos.size(), 1);
    QVERIFY(avisos.first().startsWith("Elija otra agencia de transporte."));
    // With no price to write, the row is not put back in edit, unlike in sinAlbaranAlGrabar, and
    // the old cost stays.
    QCOMPARE(t.state(), data::State::Browse);
    e_->confirmarPrograma();
    QCOMPARE(e_->valor(QString("SELECT PREVISTO FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s)).toDouble(),
             7.0);
    t.close();
}


void TestGastosTransporte::sinAlbaranConVentanaDeEtiquetas_data() {
    QTest::addColumn<int>("anterior");
    QTest::addColumn<QString>("tracking");
    // The shipment is priced for agency 5. Coming from agency 1 it needs a number of the new
    // agency, 700000 + 1; coming from agency 5 it draws none.
    QTest::newRow("otra agencia: un número") << 1 << "700001";
    QTest::newRow("la misma agencia: ninguno") << 5 << "";
}

void TestGastosTransporte::sinAlbaranConVentanaDeEtiquetas() {
    QFETCH(int, anterior);
    QFETCH(QString, tracking);
    TDatos& d = e_->datos();
    const int s = e_->valor("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                            "WHERE PROVEEDOR = 1").toInt();
    VentanaPrueba ventana;
    ventana.Anterior = anterior;
    // TDatos keeps a plain pointer to this local object, so it is set back to null right after the
    // post, before `ventana` goes out of scope.
    d.VentanaEtiquetas = &ventana;
    TvdIBDataSet& t = d.tAlbaranesVenta_Aux;
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", s);
    d.AbrirdsAlbaranesVenta_Aux();
    t.edit();
    t.fieldByName("BULTOS").setValue(1);
    e_->mensajesNuevos();
    t.post();
    d.VentanaEtiquetas = nullptr;
    QCOMPARE(e_->mensajesNuevos(), QStringList());
    QCOMPARE(t.fieldByName("PREVISTO").asFloat(), 5.0);
    QCOMPARE(t.fieldByName("TRACKLING").asString(), tracking);
    // The barcode is redrawn once for a new number and not at all without one.
    QCOMPARE(ventana.Redibujos, tracking.isEmpty() ? 0 : 1);
    if (!tracking.isEmpty()) {
        // until the program commits, another running copy cannot draw from agency 5
        db::Transaction otra(e_->host().database(), db::TransactionOptions::sharedHost());
        // A second transaction tries the same counter update. It has to fail while the first is
        // uncommitted; if it went through, two running copies could hand out the same number.
        bool conflicto = false;
        try {
            testsupport::EjecutarSql(otra, "UPDATE AGENCIASTRANSPORTE SET TRACKING = COALESCE(TRACKING, 0) + 1 "
                              "WHERE IDAGENCIASTRANSPORTE = 5");
        } catch (const db::Error&) {
            conflicto = true;
        }
        otra.rollback();
        QVERIFY(conflicto);
    }
    // Dropping the edit does not give the number back: the counter reads 700001 after the commit,
    // so a number once drawn stays used even if the shipment does not keep it.
    t.cancel();
    t.close();
    e_->confirmarPrograma();
    QCOMPARE(e_->valor("SELECT CAST(TRACKING AS INTEGER) FROM AGENCIASTRANSPORTE "
                       "WHERE IDAGENCIASTRANSPORTE = 5").toInt(),
             tracking.isEmpty() ? 700000 : 700001);
}

QTEST_MAIN(TestGastosTransporte)
#include "tst_gastostransporte.moc"
