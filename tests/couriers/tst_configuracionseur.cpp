// The SEUR run values: a product or service code as the number the SEUR files use, and the
// load from the company's settings row on the sample database.
#include "couriers/seur/configuracionseur.h"
#include "support/entornoexpediciones.h"

#include <QtTest>

#include <memory>

// Checks two things: how a code given as text becomes a number, and how the load copies one
// settings row into the global SEUR values. The conversion runs on table rows and needs no
// database. The load tests change the sample database through entorno_, call
// CargarConfiguracionSEUR and compare the globals. Those globals outlive a test, so a test that
// must tell a written value from a leftover one first puts a known value in them.
class TestConfiguracionSEUR : public QObject {
    Q_OBJECT

private slots:
    void codigoNumerico_data();
    void codigoNumerico();

    void init();
    void cleanup();
    void cargaLaFilaDeLaEmpresa();
    void rangosNulosYComprobanteVacio();
    void sinFilaNadaCambia();

private:
    // Null while codigoNumerico runs, because init returns before building it. The load tests each
    // get a fresh one, so their SQL changes don't reach the next test.
    std::unique_ptr<testsupport::EntornoExpediciones> entorno_;
};

void TestConfiguracionSEUR::codigoNumerico_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("numero");
    QTest::newRow("three digits") << "004" << 4;
    // Only the first three characters count: "0310" is read as "031", which gives 31 and not 310.
    QTest::newRow("longer: the first three") << "0310" << 31;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "ABC" << 0;
    QTest::newRow("a letter among the three") << "12A" << 0;
    // Three characters that a plain integer conversion would accept as -12. The expected 0 means
    // that the code must consist of digits, not merely convert.
    QTest::newRow("a sign") << "-12" << 0;
    QTest::newRow("blanks around") << " 7 " << 7;
}

void TestConfiguracionSEUR::codigoNumerico() {
    QFETCH(QString, codigo);
    QFETCH(int, numero);
    QCOMPARE(CodigoNumericoSEUR(codigo), numero);
}

void TestConfiguracionSEUR::init() {
    // init runs before every data row as well, so this return spares the conversion rows the cost
    // of building a database.
    if (QString(QTest::currentTestFunction()).startsWith("codigoNumerico")) return;
    entorno_ = std::make_unique<testsupport::EntornoExpediciones>();
}

void TestConfiguracionSEUR::cleanup() {
    // Runs after a failed comparison too, so the database never survives into the next test.
    // Resetting a null pointer does nothing, which covers the conversion rows.
    entorno_.reset();
}

void TestConfiguracionSEUR::cargaLaFilaDeLaEmpresa() {
    // another company's SEUR row must not be read
    entorno_->ejecutar(
        "INSERT INTO TRANS_AGENCIASINTEGRACION (ID_TRANS_AGENCIASINTEGRACION, ID_EMPRESA, "
        "CLAVEINTEGRACION, CODIGOINTEGRACION, TIPOSERVICIO) VALUES (90, 2, '01', '9999', '077')");
    // The doubled backslash is C++ escaping, so the column receives C:\SEUR with a single one.
    entorno_->ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = 'C:\\SEUR', "
        "DECIMALES_PESO_SN = 1 WHERE ID_TRANS_AGENCIASINTEGRACION = 1");
    CargarConfiguracionSEUR();
    QCOMPARE(DecimalesPesoSEUR, 1);
    QCOMPARE(CodigoIntegracion_SEUR, QString("1234"));
    // The service is kept twice, as the number 1 and as the three-digit text "001"; the leading
    // zeros exist only in the text.
    QCOMPARE(TipoServicioSEUR, 1);
    QCOMPARE(TextoTipoServicioSEUR, QString("001"));
    QCOMPARE(ProductoContratadoSEUR, 2);
    QCOMPARE(NombreProductoSEUR, QString("Paquetería estándar"));
    QCOMPARE(ContadorEtiquetasDesde, 100);
    QCOMPARE(ContadorEtiquetasHasta, 1000);
    QCOMPARE(ContadorListadosDesde, 1);
    QCOMPARE(ContadorListadosHasta, 99999);
    QCOMPARE(CodigoClienteSEUR, QString("1234567"));
    QCOMPARE(ComprobanteEntregaSEUR, QString(" "));
    QCOMPARE(RemitentePortalPisoSEUR, QString("Nave 3"));
    QCOMPARE(RutaFicheroEnvioSEUR, QString("C:\\SEUR"));
    // the shared dataset stands on the row
    QVERIFY(entorno_->datos().tAgenciasIntegracion.active());
    QCOMPARE(entorno_->datos()
                 .tAgenciasIntegracion.fieldByName("ID_TRANS_AGENCIASINTEGRACION")
                 .asInteger(),
             1);
}

void TestConfiguracionSEUR::rangosNulosYComprobanteVacio() {
    entorno_->ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET CONTADORETIQUETAS_DESDE = NULL, "
        "CONTADORETIQUETAS_HASTA = 0, CONTADORLISTADOS_DESDE = NULL, CONTADORLISTADOS_HASTA = "
        "NULL, "
        "COMPROBANTEENTREGA = 'S', TIPOSERVICIO = '0310', PRODUCTOCONTRATADO = '9' "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 1");
    // Starting from 7 shows that the load writes 0 for a null limit. Without it, a load that
    // skipped nulls could pass on zeros already there.
    ContadorEtiquetasDesde = ContadorEtiquetasHasta = ContadorListadosDesde =
        ContadorListadosHasta = 7;
    NombreProductoSEUR = "antes";
    CargarConfiguracionSEUR();
    QCOMPARE(ContadorEtiquetasDesde, 0);
    QCOMPARE(ContadorEtiquetasHasta, 0);
    QCOMPARE(ContadorListadosDesde, 0);
    QCOMPARE(ContadorListadosHasta, 0);
    QCOMPARE(ComprobanteEntregaSEUR, QString("S"));
    // '0310' is cut to "031" before both uses, so the number is 31 and the text has three
    // characters, not four.
    QCOMPARE(TipoServicioSEUR, 31);
    QCOMPARE(TextoTipoServicioSEUR, QString("031"));
    QCOMPARE(ProductoContratadoSEUR, 9);
    // no such product in the catalogue
    QCOMPARE(NombreProductoSEUR, QString());
    // Only this column changes. The globals still hold "S" from the load above, so the blank
    // expected next must come from the second load.
    entorno_->ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET COMPROBANTEENTREGA = NULL "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 1");
    CargarConfiguracionSEUR();
    QCOMPARE(ComprobanteEntregaSEUR, QString(" "));
}

void TestConfiguracionSEUR::sinFilaNadaCambia() {
    // Removes the rows of this key for whatever company, so the load finds nothing to read.
    entorno_->ejecutar("DELETE FROM TRANS_AGENCIASINTEGRACION WHERE CLAVEINTEGRACION = '01'");
    CodigoIntegracion_SEUR = "previo";
    ContadorEtiquetasHasta = 55;
    RutaFicheroEnvioSEUR = "/previa";
    CargarConfiguracionSEUR();
    QCOMPARE(CodigoIntegracion_SEUR, QString("previo"));
    QCOMPARE(ContadorEtiquetasHasta, 55);
    QCOMPARE(RutaFicheroEnvioSEUR, QString("/previa"));
    // The load did run its query and found no row. With no row it leaves the globals as they were
    // instead of clearing them.
    QVERIFY(entorno_->datos().tAgenciasIntegracion.isEmpty());
}

QTEST_MAIN(TestConfiguracionSEUR)
#include "tst_configuracionseur.moc"
