// The zones, tariffs, agencies, invoices, catalogue and list datasets of the data module on a
// database with the module's schema, and the data preparation of the zones and label windows
// run through their open routines.
#include "fixtures/hostdatabase.h"
#include "platform/data/memorydataset.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/consultalista.h"
#include "shell/filtros/rutinasfiltro.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinasventanas.h"
#include "support/esquema.h"

#include <QApplication>
#include <QtTest>

#include <memory>
#include <stdexcept>

using testsupport::EjecutarSql;
using testsupport::Filas;
using testsupport::Valor;

// Runs the data module's datasets and window openers against one seeded host database and checks
// rows, field origins and notices. The test functions share the database, both data modules and
// the main form built in initTestCase, and Qt Test calls them in declaration order, so rows
// committed by one stay visible to the next. Expected values are mostly read back through valor
// and filas, which use transactions of their own, apart from the module's. A test that alters a
// shared dataset, such as its SQL text or a hook, has to put it back before the next one runs.
class TestDatosPreparacion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void componentesAbren_data();
    void componentesAbren();
    void agenciasDelGrupo();
    void origenesDeColumnas_data();
    void origenesDeColumnas();
    void consultasDeLista_data();
    void consultasDeLista();
    void filtrosGuardadosSeAplican_data();
    void filtrosGuardadosSeAplican();
    void documentoDeLaListaDeEtiquetas();
    void envioTipsa();
    void catalogoNuevoConValoresDelModulo();

    void mantenimientoZonas();
    void mantenimientoZonasAnadeOrigen();
    void mantenimientoEtiquetas_data();
    void mantenimientoEtiquetas();

    void fallosDeLosAbridores_data();
    void fallosDeLosAbridores();
    void confirmarCambiosGrabaYConfirma();
    void confirmarCambiosFallidoAvisa();
    void auditoriaYCamposEmpresa();

private:
    void ejecutar(const QString& sql);
    QVariant valor(const QString& sql);
    QStringList filas(const QString& sql);
    data::SqlDataSet* componente(const QString& nombre);

    // Destroyed explicitly in cleanupTestCase, after the form and the modules that work on the
    // database.
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    // Postal code of warehouse 1. A zone row has no warehouse column here: it belongs to a
    // warehouse when its CPOSTAL equals the warehouse's CODIGOPOSTAL, so the test zones must carry
    // exactly this value.
    QString cpAlmacen_;
};

// Commits in a transaction of its own so that the module's transaction can see the change. A
// statement that throws never reaches the commit.
void TestDatosPreparacion::ejecutar(const QString& sql) {
    db::Transaction t(host_->database());
    EjecutarSql(t, sql);
    t.commit();
}

// Reads through a fresh transaction instead of IBTTransportes, so it sees committed data and not
// what the module still holds pending. The two confirmarCambios tests depend on this separation.
QVariant TestDatosPreparacion::valor(const QString& sql) {
    db::Transaction t(host_->database());
    const QVariant v = Valor(t, sql);
    t.commit();
    return v;
}

// Returns the rows as text, so callers compare them with asString values rather than integers.
QStringList TestDatosPreparacion::filas(const QString& sql) {
    db::Transaction t(host_->database());
    const QStringList v = Filas(t, sql);
    t.commit();
    return v;
}

// Finds a dataset by its component name, since the test tables carry names as text. The match is
// exact and case sensitive, and a name missing from the array gives nullptr, so a dataset added to
// the test tables must be added here too.
data::SqlDataSet* TestDatosPreparacion::componente(const QString& nombre) {
    TDatos& d = *datos_;
    data::SqlDataSet* todos[] = {&d.tZonas,
                                 &d.tDestinos,
                                 &d.tTarifasPrecios,
                                 &d.tReexpediciones,
                                 &d.tAgenciasTransporte,
                                 &d.tFacturacionOtros,
                                 &d.tExpedicionesOtros,
                                 &d.tAgenciasProductos,
                                 &d.qZonas,
                                 &d.qAlbaranesVenta_Aux,
                                 &d.qFacturacion,
                                 &d.qEnvioAlbaranTIPSA,
                                 &d.qEnvioRMATIPSA,
                                 &d.qEnvioAlbaranNAlbaranTIPSA};
    for (data::SqlDataSet* ds : todos)
        if (ds->name() == nombre) return ds;
    return nullptr;
}

// The order matters: the message recorder is installed first so that notices raised from then on
// reach it, then the database is created and seeded, and the modules and the main form come last.
void TestDatosPreparacion::initTestCase() {
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(false));
    // Must be read before the zone inserts, which splice it into CPOSTAL to tie the zones to
    // warehouse 1.
    cpAlmacen_ = valor("SELECT CODIGOPOSTAL FROM ALMACENES WHERE IDALMACENES = 1").toString();
    // Two zones of agency 1 seen from warehouse 1, the second with a destination and bands of
    // two kinds; a zone of agency 2 there too; re-dispatch bands of agency 1.
    for (const char* zona :
         {"(901, 1, 'PENINSULA', 'P1'", "(902, 1, 'BALEARES', 'B1'", "(903, 2, 'PENINSULA', 'C1'"})
        ejecutar(QStringLiteral("INSERT INTO ZONAS_AGENCIAS (IDZONAS, AGENCIA, NOMBREZONA, "
                                "CODIGOZONA, CPOSTAL, LOCALIDAD, PRECIOKG, GRUPOEMPRESAS) "
                                "VALUES %1, '%2', 'MADRID', 1, 1)")
                     .arg(QLatin1String(zona), cpAlmacen_));
    // The destination hangs from zone 901 alone. Zone 902 is left without destinations or bands
    // because mantenimientoZonas expects both datasets to be empty on it.
    ejecutar(
        "INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, LOCALIDAD, PROVINCIA, REEXPEDICION, "
        "CODIGOPAIS) VALUES (911, 901, '28', 'MADRID', 'MADRID', 0, 'ES')");
    // Bands 921 and 922 share zone 901 and differ in PALETS, 0 and 1, so a query that ignored the
    // kind of band would return two rows instead of one.
    ejecutar(
        "INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, PALETS) "
        "VALUES (921, 901, 10, 5, 0)");
    ejecutar(
        "INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, PALETS) "
        "VALUES (922, 901, 1, 50, 1)");
    // Re-dispatch bands are keyed by agency, not by zone, so this one applies whichever zone of
    // agency 1 is current.
    ejecutar(
        "INSERT INTO TARIFAS_REEXPEDICION (IDTARIFAS_REEXPEDICION, AGENCIA, PESO, PRECIO, "
        "PALETS) VALUES (931, 1, 10, 2, 0)");

    // Both data modules exist before the form is constructed. Afterwards their datasets must point
    // at the form's database and transaction, which componentesAbren checks by address.
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    // the run's user is 2, so it differs from the company and the group
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "2", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
}

// Tears down in reverse: the form, which holds the connection and the shared transaction, then the
// modules, then the database. The message service is unhooked last, while mensajes_ is still
// alive, so notices raised during teardown have a receiver and the global pointer never dangles.
void TestDatosPreparacion::cleanupTestCase() {
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    ui::setMessages(nullptr);
}

// Pairs each dataset listed in componente with one field its statement must deliver. The component
// name doubles as the row tag, so a failure names the dataset directly.
void TestDatosPreparacion::componentesAbren_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("campo");
    static const char* const kFilas[][2] = {{"tZonas", "AGENCIA_FOTO"},
                                            {"tDestinos", "CODIGOPAIS"},
                                            {"tTarifasPrecios", "FIJOPORTRAMO"},
                                            {"tReexpediciones", "PRECIOKGR"},
                                            {"tAgenciasTransporte", "NOMBREFORMAPAGO"},
                                            {"tFacturacionOtros", "NOMBREAGENCIA"},
                                            {"tExpedicionesOtros", "CODIGOAGENCIA"},
                                            {"tAgenciasProductos", "NOMBREPRODUCTO"},
                                            {"qZonas", "NOMBREALMACEN"},
                                            {"qAlbaranesVenta_Aux", "ReferenciaDocumento"},
                                            {"qFacturacion", "COSTOSPORTESRMA"},
                                            {"qEnvioAlbaranTIPSA", "DROP_ORIGEN_NOMBRE"},
                                            {"qEnvioRMATIPSA", "PERSONACONTACTO"},
                                            {"qEnvioAlbaranNAlbaranTIPSA", "DROPSHIPPING_SN"}};
    for (const auto& fila : kFilas)
        QTest::newRow(fila[0]) << QString::fromLatin1(fila[0]) << QString::fromLatin1(fila[1]);
}

// Each statement runs on the schema, with every parameter given.
void TestDatosPreparacion::componentesAbren() {
    QFETCH(QString, nombre);
    QFETCH(QString, campo);
    data::SqlDataSet* ds = componente(nombre);
    QVERIFY(ds);
    // Compares addresses: a dataset attached to another connection would fail here even if its
    // statement ran.
    QCOMPARE(ds->database(), &principal_->BaseDatosKESTREL);
    QCOMPARE(ds->assignedTransaction(), &principal_->IBTTransportes);
    ds->close();
    // The number 1 goes to text parameters as well, such as PARCLAVE of the catalogue. The test
    // asks whether the statement runs and has the field, so an empty result passes.
    for (int i = 0; i < ds->params().count(); ++i) ds->params().at(i).setValue(1);
    ds->open();
    QVERIFY(ds->findField(campo));
    ds->close();
}

// Opens without setting any parameter here, and still expects exactly the agencies of group 1 and
// the active user's id on the dataset.
void TestDatosPreparacion::agenciasDelGrupo() {
    TvdIBDataSet& t = datos_->tAgenciasTransporte;
    t.close();
    t.open();
    QCOMPARE(t.recordCount(),
             valor("SELECT COUNT(*) FROM AGENCIASTRANSPORTE WHERE GRUPOEMPRESAS = 1").toInt());
    QCOMPARE(t.IdUsuarioActivo, 2);
    t.close();
}

void TestDatosPreparacion::origenesDeColumnas_data() {
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("origen");
    // The line is parsed and never executed, so the join columns X and Y need not exist. It mixes
    // the forms the parser must tell apart: DISTINCT before the first column, an alias with and
    // without AS, a comma inside a function call, and a concatenation.
    const QString linea = QStringLiteral(
        "SELECT DISTINCT Z.NOMBREZONA, agt.CODIGO AS CodigoAgencia, A.NOMBRE NOMBREALMACEN, "
        "COALESCE(A.CODIGO, 'x') AS CODIGOALMACEN, S.CODIGO || ' / ' || AV.NUMERO AS REFERENCIA "
        "FROM ZONAS_AGENCIAS Z JOIN ALMACENES A ON A.X = Z.Y");
    QTest::newRow("columna") << linea << "NOMBREZONA"
                             << "Z.NOMBREZONA";
    // The lookup key and the origin are both upper case although the line is written in mixed
    // case: agt.CODIGO AS CodigoAgencia is found under CODIGOAGENCIA and gives AGT.CODIGO.
    QTest::newRow("con AS") << linea << "CODIGOAGENCIA"
                            << "AGT.CODIGO";
    QTest::newRow("sin AS") << linea << "NOMBREALMACEN"
                            << "A.NOMBRE";
    // A computed column has no single column that a filter could name, so its origin is empty.
    QTest::newRow("función") << linea << "CODIGOALMACEN"
                             << "";
    QTest::newRow("expresión") << linea << "REFERENCIA"
                               << "";
}

void TestDatosPreparacion::origenesDeColumnas() {
    QFETCH(QString, linea);
    QFETCH(QString, campo);
    QFETCH(QString, origen);
    // An absent key also yields an empty string, so for the two computed columns the test accepts
    // either a stored empty origin or no entry at all.
    QCOMPARE(OrigenesDeColumnas(linea).value(campo), origen);
}

// The origin repeats the qualifier used in the statement: a full table name in the zones and
// shipments queries, but the alias AV in the invoicing one, where PORTESALBARAN comes from
// AV.PORTES.
void TestDatosPreparacion::consultasDeLista_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("origen");
    QTest::newRow("zonas") << "qZonas"
                           << "NOMBREZONA"
                           << "ZONAS_AGENCIAS.NOMBREZONA";
    QTest::newRow("zonas, agencia") << "qZonas"
                                    << "CODIGOAGENCIA"
                                    << "AGENCIASTRANSPORTE.CODIGO";
    QTest::newRow("zonas, almacén") << "qZonas"
                                    << "NOMBREALMACEN"
                                    << "ALMACENES.NOMBRE";
    QTest::newRow("expediciones") << "qAlbaranesVenta_Aux"
                                  << "PESO"
                                  << "ALBARANESVENTA_AUX.PESO";
    QTest::newRow("expediciones, serie") << "qAlbaranesVenta_Aux"
                                         << "CODIGOSERIERMA"
                                         << "SERIESRMA.CODIGO";
    QTest::newRow("expediciones, factura") << "qAlbaranesVenta_Aux"
                                           << "SERIEFACTURA"
                                           << "FACTURASTRANSPORTE.SERIE";
    QTest::newRow("facturación") << "qFacturacion"
                                 << "PORTESALBARAN"
                                 << "AV.PORTES";
}

// Three lines (the WHERE line second, the ORDER BY line last); every data field has the column
// reference of the statement as its origin, and a condition written with it runs.
void TestDatosPreparacion::consultasDeLista() {
    QFETCH(QString, nombre);
    QFETCH(QString, campo);
    QFETCH(QString, origen);
    // The cast is unchecked, so the names in the data table must belong to TvdIBQuery members of
    // the module.
    auto* q = static_cast<TvdIBQuery*>(componente(nombre));
    const QStringList lineas = q->selectSql().split(u'\n');
    QCOMPARE(lineas.size(), 3);
    QVERIFY(lineas[1].startsWith(QLatin1String("WHERE ")));
    QVERIFY(lineas[2].startsWith(QLatin1String("ORDER BY ")));
    q->close();
    // Fills the company parameters that the statement needs before it can be opened.
    AsignarParametrosEmpresa(q);
    q->open();
    QCOMPARE(q->fieldByName(campo).origin(), origen);
    // the filter builder reads the same origin
    QCOMPARE(OrigenDeCampo(q, campo.toLower()), origen);
    // Fields of other kinds are skipped, since the rule covers data fields alone. The field name
    // is passed along so that a failure says which one lacks its origin.
    for (int i = 0; i < q->fieldCount(); ++i)
        if (q->field(i)->kind() == data::FieldKind::Data)
            QVERIFY2(!q->field(i)->origin().isEmpty(), qPrintable(q->field(i)->fieldName()));
    q->close();
    QStringList conFiltro = lineas;
    // Index 2 falls between the WHERE line (1) and the ORDER BY line (2). The condition holds for
    // any row, for example AND (AV.PORTES IS NOT NULL OR AV.PORTES IS NULL), so what is tested is
    // that the server accepts the origin as a column reference there.
    conFiltro.insert(2, QStringLiteral("AND (%1 IS NOT NULL OR %1 IS NULL)").arg(origen));
    q->setSelectSql(conFiltro.join(u'\n'));
    q->open();
    q->close();
    // The component is shared, so the original statement goes back for the tests that follow.
    q->setSelectSql(lineas.join(u'\n'));
}

// The numbers are ids of rows in FILTROSBUSQUEDAS. The saved row itself names the query it applies
// to, and the test branches on the id to know what result to expect.
void TestDatosPreparacion::filtrosGuardadosSeAplican_data() {
    QTest::addColumn<int>("filtro");
    QTest::newRow("zonas") << 1;
    QTest::newRow("expediciones") << 2;
}

// The sample saved filters, inserted before the order line as the filter builder does.
void TestDatosPreparacion::filtrosGuardadosSeAplican() {
    QFETCH(int, filtro);
    const QString consulta =
        valor(
            QStringLiteral("SELECT NOMBREQUERY FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = %1")
                .arg(filtro))
            .toString();
    const QString donde =
        valor(QStringLiteral(
                  "SELECT CLAUSULAWHERE FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = %1")
                  .arg(filtro))
            .toString();
    // The function runs once per data row, so without this delete the second run would insert the
    // same fixed ids again.
    ejecutar("DELETE FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX IN (951, 952)");
    ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
        "CLIENTE, EMPRESA, PESO, PORTESPAGADOSSN) VALUES (951, 1, 1, 1, 1, 50, 0)");
    ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
        "CLIENTE, EMPRESA, PESO, PORTESPAGADOSSN) VALUES (952, 1, 1, 1, 1, 500, 0)");
    auto* q = static_cast<TvdIBQuery*>(componente(consulta));
    QVERIFY(q);
    const QString original = q->selectSql();
    QStringList lineas = original.split(u'\n');
    // Inserting at size - 1 puts the clause just before the last line, so with three lines it
    // lands at index 2 and extends the WHERE.
    lineas.insert(lineas.size() - 1, donde);
    q->close();
    q->setSelectSql(lineas.join(u'\n'));
    AsignarParametrosEmpresa(q);
    q->open();
    // Fetches the remaining rows before the result is walked.
    q->fetchAll();
    QStringList vistos;
    if (filtro == 1) {
        for (q->first(); !q->eof(); q->next()) vistos << q->fieldByName("NOMBREZONA").asString();
        // Zones 901 and 903 are both called PENINSULA, one for each of two agencies, while 902
        // (BALEARES) has to be filtered out. A repeated name is therefore the expected result.
        QCOMPARE(vistos, QStringList({"PENINSULA", "PENINSULA"}));
    } else {
        // Other shipments may exist, so the weight range is checked on whatever comes back: 951
        // weighs 50 and passes, 952 weighs 500 and must not appear. The flag keeps an empty result
        // from counting as success.
        bool con951 = false;
        for (q->first(); !q->eof(); q->next()) {
            const double peso = q->fieldByName("PESO").asFloat();
            QVERIFY(peso >= 1 && peso <= 100);
            con951 = con951 || q->fieldByName("IDALBARANESVENTA_AUX").asInteger() == 951;
        }
        QVERIFY(con951);
    }
    q->close();
    q->setSelectSql(original);
}

// Two shipments reach their document by different links: 963 through ALBARANVENTA to a delivery
// note, 964 through ID_CABRMACLIENTE with ES_RMA set to a return. The same four document fields
// must be filled from whichever link applies.
void TestDatosPreparacion::documentoDeLaListaDeEtiquetas() {
    ejecutar(
        "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, SERIEDOCUMENTO, NUMERO, "
        "REFERENCIAALBARAN, CLIENTE, ALMACEN, FECHAALBARAN) "
        "VALUES (960, 1, 1, 4960, 'REF-AV', 1, 1, '2024-03-05 10:00:00')");
    ejecutar(
        "INSERT INTO CABECERARMACLIENTES (IDCABRMA, EMPRESA, SERIE, NUMERO, REFERENCIA, "
        "CLIENTE, ALMACEN, FECHAALTA) VALUES (961, 1, 2, 61, 'REF-RMA', 1, 1, "
        "'2024-04-06 11:00:00')");
    ejecutar(
        "INSERT INTO FACTURASTRANSPORTE (IDFACTURASTRANSPORTE, SERIE, NUMERO, TOTAL, "
        "REFERENCIA, AGENCIA) VALUES (962, 'FT', 7, 120, 'FAC-7', 1)");
    ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
        "CLIENTE, EMPRESA, ALBARANVENTA, FACTURA, PORTESPAGADOSSN) "
        "VALUES (963, 1, 1, 1, 1, 960, 962, 0)");
    ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
        "CLIENTE, EMPRESA, ID_CABRMACLIENTE, ES_RMA, PORTESPAGADOSSN) "
        "VALUES (964, 1, 1, 1, 1, 961, 1, 0)");
    TvdIBQuery& q = datos_->qAlbaranesVenta_Aux;
    // Opened through the module's own routine, without setting parameters here, so the routine has
    // to supply what the query needs.
    datos_->AbrirdsAlbaranesVenta_AuxQuery();
    QVERIFY(q.active());
    QVERIFY(q.locate("IDALBARANESVENTA_AUX", 963));
    // The field shows the code of the series, not the id 1 stored in the delivery note.
    QCOMPARE(q.fieldByName("SerieDocumento").asString(), QString("A"));
    QCOMPARE(q.fieldByName("NumeroDocumento").asInteger(), 4960);
    QCOMPARE(q.fieldByName("ReferenciaDocumento").asString(), QString("REF-AV"));
    QCOMPARE(q.fieldByName("FechaDocumento").asDateTime().date(), QDate(2024, 3, 5));
    QCOMPARE(q.fieldByName("SERIEFACTURA").asString(), QString("FT"));
    QCOMPARE(q.fieldByName("REFERENCIAFACTURA").asString(), QString("FAC-7"));
    QCOMPARE(q.fieldByName("TOTALFACTURA").asFloat(), 120.0);
    QVERIFY(q.locate("IDALBARANESVENTA_AUX", 964));
    // Here the series id 2 comes from the return and resolves to R, so taking the code from the
    // wrong document would show.
    QCOMPARE(q.fieldByName("SerieDocumento").asString(), QString("R"));
    QCOMPARE(q.fieldByName("NumeroDocumento").asInteger(), 61);
    QCOMPARE(q.fieldByName("ReferenciaDocumento").asString(), QString("REF-RMA"));
    QCOMPARE(q.fieldByName("FechaDocumento").asDateTime().date(), QDate(2024, 4, 6));
    // the company's shipments with an agency, newest first
    q.first();
    QCOMPARE(q.fieldByName("IDALBARANESVENTA_AUX").asInteger(),
             valor("SELECT MAX(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX WHERE EMPRESA = 1 "
                   "AND AGENCIATRANSPORTE IS NOT NULL")
                 .toInt());
    q.close();
}

// Client 2 and warehouse 1 have different ids on purpose of the checks below: the sender must be
// the warehouse's name and the drop-shipping sender the client's, and a swapped join would be
// noticed.
void TestDatosPreparacion::envioTipsa() {
    ejecutar(
        "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, SERIEDOCUMENTO, NUMERO, "
        "CLIENTE, ALMACEN) VALUES (970, 1, 1, 4970, 2, 1)");
    ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
        "CLIENTE, EMPRESA, ALBARANVENTA, PORTESPAGADOSSN, DESTINATARIO_NOMBRE1, "
        "INTEGRACION_NALBARAN, DROPSHIPPING_SN) "
        "VALUES (971, 3, 1, 2, 1, 970, 0, 'Destino Uno', 'T-971', 1)");
    // The delivery note and the shipment point at each other, so this half of the link is written
    // once both rows exist.
    ejecutar("UPDATE ALBARANESVENTA SET ALBARANVENTA_AUX = 971 WHERE IDALBARANESVENTA = 970");
    TvdIBQuery& q = datos_->qEnvioAlbaranTIPSA;
    q.close();
    q.setParam("IDALBARAN", 970);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    // Built from the series code and the number: series 1 has code A and the number is 4970,
    // giving A / 4970.
    QCOMPARE(q.fieldByName("REFERENCIA").asString(), QString("A / 4970"));
    QCOMPARE(q.fieldByName("ORIGEN_NOMBRE").asString(),
             valor("SELECT NOMBRE FROM ALMACENES WHERE IDALMACENES = 1").toString());
    QCOMPARE(q.fieldByName("DROP_ORIGEN_NOMBRE").asString(),
             valor("SELECT NOMBRE FROM CLIENTES WHERE IDCLIENTES = 2").toString());
    QCOMPARE(q.fieldByName("DESTINO_NOMBRE1").asString(), QString("Destino Uno"));
    QCOMPARE(q.fieldByName("NALBARAN").asString(), QString("T-971"));
    q.close();
    // The opposite direction: starting from the integration number stored in the shipment, the
    // query must find delivery note 970.
    TvdIBQuery& n = datos_->qEnvioAlbaranNAlbaranTIPSA;
    n.close();
    n.setParam("PARINTEGRACION_NALBARAN", QString("T-971"));
    n.open();
    QCOMPARE(n.fieldByName("IDALBARANESVENTA").asInteger(), 970);
    QCOMPARE(n.fieldByName("DROPSHIPPING_SN").asInteger(), 1);
    n.close();
}

// A new catalogue row takes its key, type and agency from fields of the module, so those are set
// before the append.
void TestDatosPreparacion::catalogoNuevoConValoresDelModulo() {
    datos_->ClaveIntegracionAgencias = QStringLiteral("03");
    datos_->TipoProductoServicio = QStringLiteral("S");
    datos_->AgenciaTrasporteProductoServicio = 3;
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    t.close();
    // The parameters choose the rows to list and are set separately from the module fields above,
    // which supply the defaults of a new row.
    t.setParam("PARCLAVE", QString("03"));
    t.setParam("PARTIPO", QString("S"));
    t.open();
    const int antes = t.recordCount();
    QVERIFY(antes > 0);
    t.append();
    QCOMPARE(t.fieldByName("CLAVEINTEGRACION").asString(), QString("03"));
    QCOMPARE(t.fieldByName("TIPO").asString(), QString("S"));
    QCOMPARE(t.fieldByName("ID_AGENCIATRANSPORTE").asInteger(), 3);
    // The primary key is already assigned at append, before any post. The row is then cancelled,
    // so nothing is stored.
    QVERIFY(!t.fieldByName("ID_TRANS_AGENCIASPRODUCTOS").isNull());
    t.cancel();
    t.close();
}

// The zones window's data: origins numbered from 0 on the agency and warehouse asked for, and
// the zone, re-dispatch, agency, destination and weight-band datasets on its row.
void TestDatosPreparacion::mantenimientoZonas() {
    // An origin is a distinct combination of agency, postal code and warehouse. Zones 901 and 902
    // share all three and count as one origin, while 903, of agency 2, makes another.
    const int n = valor(
                      "SELECT COUNT(*) FROM (SELECT DISTINCT Z.AGENCIA, Z.CPOSTAL, A.IDALMACENES "
                      "FROM ZONAS_AGENCIAS Z JOIN ALMACENES A ON A.CODIGOPOSTAL = Z.CPOSTAL "
                      "WHERE Z.GRUPOEMPRESAS = 1)")
                      .toInt();
    AbrirMantenimientoZonas(1, 1);
    // The opener must not leave a wait cursor behind.
    QVERIFY(!QApplication::overrideCursor());
    TDatos& d = *datos_;
    QCOMPARE(d.RxZonas.recordCount(), n);
    QList<int> ids;
    // The walk below moves the cursor, so the row chosen by the opener is kept here and restored
    // before its agency and warehouse are checked.
    const data::Bookmark actual = d.RxZonas.bookmark();
    for (d.RxZonas.first(); !d.RxZonas.eof(); d.RxZonas.next())
        ids << d.RxZonas.fieldByName("ID").asInteger();
    d.RxZonas.gotoBookmark(actual);
    QList<int> esperado;
    for (int i = 0; i < n; ++i) esperado << i;
    QCOMPARE(ids, esperado);
    QCOMPARE(d.RxZonas.fieldByName("AGENCIA").asInteger(), 1);
    QCOMPARE(d.RxZonas.fieldByName("ALMACEN").asInteger(), 1);

    QVERIFY(d.tZonas.active());
    QCOMPARE(d.tZonas.recordCount(), 2);
    // Order is by zone code, so B1 (902) precedes P1 (901) although its id is higher.
    QCOMPARE(d.tZonas.fieldByName("CODIGOZONA").asString(), QString("B1"));  // by code
    d.tZonas.next();
    QCOMPARE(d.tZonas.fieldByName("IDZONAS").asInteger(), 901);
    QCOMPARE(d.tZonas.fieldByName("CODIGOALMACEN").asString(),
             valor("SELECT CODIGO FROM ALMACENES WHERE IDALMACENES = 1").toString());
    QVERIFY(d.tReexpediciones.active());
    QCOMPARE(d.tReexpediciones.fieldByName("IDTARIFAS_REEXPEDICION").asInteger(), 931);
    QCOMPARE(d.tAgencias.fieldByName("IDAGENCIASTRANSPORTE").asInteger(), 1);
    // destinations and bands of the zone the zones source stood on: B1, which has none
    QVERIFY(d.tDestinos.active());
    QVERIFY(d.tDestinos.isEmpty());
    QVERIFY(d.tTarifasPrecios.active());
    QVERIFY(d.tTarifasPrecios.isEmpty());
    // on P1: its destination and its weight band only
    AbrirConsultaZona(901, &d.tDestinos);
    // The last argument picks the kind of band: 0 matches the PALETS value of band 921 and leaves
    // out 922.
    AbrirTarifasZona(901, &d.tTarifasPrecios, 0);
    QCOMPARE(d.tDestinos.fieldByName("IDDESTINOS").asInteger(), 911);
    QCOMPARE(d.tTarifasPrecios.recordCount(), 1);
    QCOMPARE(d.tTarifasPrecios.fieldByName("IDTARIFAS_AGENCIAS").asInteger(), 921);
    // The loading flag must be down and the auxiliary query closed once the opener returns.
    QVERIFY(!d.CargandoRxZonas);
    QVERIFY(!d.Consultas.active());
}

// An agency and warehouse without zones: the five-line query adds their origin at the end.
void TestDatosPreparacion::mantenimientoZonasAnadeOrigen() {
    TDatos& d = *datos_;
    AbrirMantenimientoZonas(4, 1);
    const int n = d.RxZonas.recordCount();
    // At least the origins of agencies 1 and 2 seeded in initTestCase, plus the one just added.
    QVERIFY(n >= 3);
    QCOMPARE(d.RxZonas.fieldByName("AGENCIA").asInteger(), 4);
    QCOMPARE(d.RxZonas.fieldByName("ALMACEN").asInteger(), 1);
    // after a fill of n - 1 rows a row added by program code takes the module's next number
    QCOMPARE(d.RxZonas.fieldByName("ID").asInteger(), n);
    QCOMPARE(d.NumeroRxZonas(), n);
    QCOMPARE(
        d.RxZonas.fieldByName("NOMBREAGENCIA").asString(),
        valor("SELECT NOMBRE FROM AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE = 4").toString());
    QCOMPARE(d.RxZonas.fieldByName("CPOSTAL").asString(), cpAlmacen_);
    QCOMPARE(d.RxZonas.fieldByName("LOCALIDAD").asString(),
             valor("SELECT LOCALIDAD FROM ALMACENES WHERE IDALMACENES = 1").toString());
    QVERIFY(!d.Consultas.active());
    QVERIFY(d.tZonas.active());
    QVERIFY(d.tZonas.isEmpty());
    QVERIFY(d.tReexpediciones.isEmpty());
    QCOMPARE(d.tAgencias.fieldByName("IDAGENCIASTRANSPORTE").asInteger(), 4);
    // no ids: the origins alone, the zones of whichever row is current
    AbrirMantenimientoZonas(0, 0);
    // The added origin existed in the memory table alone, so filling it again from the database
    // drops it.
    QCOMPARE(d.RxZonas.recordCount(), n - 1);
    // Which origin ends up current is not fixed here, so the zones are checked against whatever
    // agency that row has.
    const int agencia = d.RxZonas.fieldByName("AGENCIA").asInteger();
    QVERIFY(!d.tZonas.isEmpty());
    for (d.tZonas.first(); !d.tZonas.eof(); d.tZonas.next())
        QCOMPARE(d.tZonas.fieldByName("AGENCIA").asInteger(), agencia);
}

void TestDatosPreparacion::mantenimientoEtiquetas_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("enLaLista");
    QTest::addColumn<bool>("conRegistro");
    QTest::newRow("de la lista") << 981 << true << true;
    // Shipment 982 has no agency, so the list query leaves it out. The opener still appends its
    // id, but the record dataset comes back empty.
    QTest::newRow("sin agencia") << 982 << false << false;
    // An id of 0 asks for no particular shipment: nothing is appended and the first id of the list
    // becomes current.
    QTest::newRow("ninguna") << 0 << true << true;
}

// The label window's data: the company's shipment ids ascending, the one asked for appended
// when missing and current, the shipment record opened on it.
void TestDatosPreparacion::mantenimientoEtiquetas() {
    QFETCH(int, id);
    QFETCH(bool, enLaLista);
    QFETCH(bool, conRegistro);
    // The function runs three times with the same fixed ids, so earlier copies are removed first.
    ejecutar("DELETE FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX IN (981, 982, 983)");
    ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
        "CLIENTE, EMPRESA, PORTESPAGADOSSN) VALUES (981, 1, 1, 1, 1, 0)");
    ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, ALMACEN, CLIENTE, EMPRESA, "
        "PORTESPAGADOSSN) VALUES (982, 1, 1, 1, 0)");
    // Shipment 983 has an agency but belongs to company 2, so it must stay out of the list.
    ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
        "CLIENTE, EMPRESA, PORTESPAGADOSSN) VALUES (983, 1, 1, 4, 2, 0)");
    QStringList esperado = filas(
        "SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
        "WHERE EMPRESA = 1 AND AGENCIATRANSPORTE IS NOT NULL "
        "ORDER BY IDALBARANESVENTA_AUX");
    QVERIFY(esperado.contains("981"));
    // An appended id goes at the end even when that breaks the ascending order.
    if (!enLaLista) esperado << QString::number(id);
    TDatos& d = *datos_;
    AbrirMantenimientoEtiquetas(id);
    QVERIFY(!QApplication::overrideCursor());
    // Read before the walk, which leaves the list at its end.
    const int actual = d.RxAV_AUX.fieldByName("IDALBARANESVENTA_AUX").asInteger();
    QStringList lista;
    for (d.RxAV_AUX.first(); !d.RxAV_AUX.eof(); d.RxAV_AUX.next())
        lista << d.RxAV_AUX.fieldByName("IDALBARANESVENTA_AUX").asString();
    QCOMPARE(lista, esperado);
    QCOMPARE(actual, id ? id : esperado.first().toInt());
    // The flag is still up when the opener returns, and its caller has to lower it, as the end of
    // this test does.
    QVERIFY(d.CargandoRxEtiquetas);
    QVERIFY(d.tAlbaranesVenta_Aux.active());
    QCOMPARE(d.tAlbaranesVenta_Aux.isEmpty(), !conRegistro);
    // The list has been walked to its end by now, and the record must still be the shipment that
    // was current when the opener returned.
    if (conRegistro)
        QCOMPARE(d.tAlbaranesVenta_Aux.fieldByName("IDALBARANESVENTA_AUX").asInteger(), actual);
    d.tAlbaranesVenta_Aux.close();
    d.CargandoRxEtiquetas = false;
}

void TestDatosPreparacion::fallosDeLosAbridores_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("factura") << "tFacturacionOtros"
                             << "Error al abrir Tabla Facturas Transporte.";
    QTest::newRow("agencia") << "tAgencias"
                             << "Error al abrir Tabla Agencias para ver el campo PrecioKgR.";
    QTest::newRow("expedición") << "tAlbaranesVenta_Aux"
                                << "Error al abrir Tabla modo Ficha";
}

// A failure that is no database error shows the opener's own notice and nothing else.
void TestDatosPreparacion::fallosDeLosAbridores() {
    QFETCH(QString, nombre);
    QFETCH(QString, aviso);
    TDatos& d = *datos_;
    // Any name other than the first two selects tAlbaranesVenta_Aux, so a new data row also needs
    // a branch here and in the calls below.
    TvdIBDataSet* t = nombre == "tFacturacionOtros" ? &d.tFacturacionOtros
                      : nombre == "tAgencias"       ? &d.tAgencias
                                                    : &d.tAlbaranesVenta_Aux;
    // The hook throws a plain runtime_error from inside the open, so the opener has to handle an
    // exception that does not come from the database layer.
    t->beforeOpen = [](data::DataSet&) { throw std::runtime_error("sin memoria de prueba"); };
    // The recorder keeps notices from earlier tests, so the count is compared with this starting
    // point.
    const int antes = int(mensajes_->recorded().size());
    if (t == &d.tFacturacionOtros)
        d.AbrirdsFacturacionOtros();
    else if (t == &d.tAgencias)
        d.AbrirdsAgencias(1);
    else
        d.AbrirdsAlbaranesVenta_Aux();
    // Removed before the checks, because a failing QVERIFY returns at once and would leave the
    // shared dataset throwing in later tests.
    t->beforeOpen = {};
    QVERIFY(!t->active());
    const auto& registro = mensajes_->recorded();
    QCOMPARE(int(registro.size()), antes + 1);
    QCOMPARE(registro.last().text, aviso);
}

void TestDatosPreparacion::confirmarCambiosGrabaYConfirma() {
    TvdIBDataSet& t = datos_->tFacturacionOtros;
    t.close();
    t.setParam("IDFACTURASTRANSPORTE", 0);
    t.open();
    t.append();
    // The key exists as soon as the row is appended, and it is kept so the stored row can be
    // looked up after the commit.
    const int id = t.fieldByName("IDFACTURASTRANSPORTE").asInteger();
    t.fieldByName("SERIE").setValue(QString("FX"));
    t.fieldByName("AGENCIA").setValue(1);
    // Takes the data source, not the dataset. It must both post the pending row and commit it.
    ConfirmarCambiosDataSource(&datos_->dsFacturacionOtros);
    QVERIFY(!t.editing());
    // committed: a rollback of the shared transaction keeps it
    principal_->IBTTransportes.rollbackRetaining();
    QCOMPARE(valor(QStringLiteral("SELECT SERIE FROM FACTURASTRANSPORTE "
                                  "WHERE IDFACTURASTRANSPORTE = %1")
                       .arg(id))
                 .toString(),
             QString("FX"));
    t.close();
}

// A post the database refuses: its error box, then the notice that nothing was confirmed.
void TestDatosPreparacion::confirmarCambiosFallidoAvisa() {
    TvdIBDataSet& t = datos_->tDestinos;
    AbrirConsultaZona(901, &t);
    t.append();
    t.fieldByName("ZONA").setValue(999999);  // no such zone
    t.fieldByName("CPOSTAL").setValue(QString("07"));
    const int antes = int(mensajes_->recorded().size());
    // The failure reaches the caller as ui::Abort after the notices have been shown, so code
    // following the call does not run.
    QVERIFY_THROWS_EXCEPTION(ui::Abort, ConfirmarCambiosDataSource(&datos_->dsDestinos));
    const auto& registro = mensajes_->recorded();
    // Exactly two notices are added, the database error and then the warning, which is why the
    // last one is inspected.
    QCOMPARE(int(registro.size()), antes + 2);
    QCOMPARE(registro.last().text, QString("Los cambios no se han confirmado correctamente ..."));
    QCOMPARE(registro.last().caption, QString("Aviso"));
    // The refused row stays in edit state with its values. The test then cancels it and rolls
    // back, so the shared dataset and transaction carry nothing over.
    QVERIFY(t.editing());
    t.cancel();
    principal_->IBTTransportes.rollbackRetaining();
    // An invalid variant means the select returned no row at all.
    QVERIFY(!valor("SELECT 1 FROM DESTINOS WHERE ZONA = 999999").isValid());
    t.close();
}

void TestDatosPreparacion::auditoriaYCamposEmpresa() {
    TvdIBDataSet& t = datos_->tDestinos;
    // Both properties start with values that ActivarAuditoria must replace, so leftovers from an
    // earlier call cannot make the checks pass.
    t.ControlAuditoria = false;
    t.IdUsuarioActivo = -1;
    ActivarAuditoria(&t);
    QVERIFY(t.ControlAuditoria);
    QCOMPARE(t.IdUsuarioActivo, 2);
    t.ControlAuditoria = false;
    // memory tables are left alone; field names are found without regard to case
    data::MemoryDataSet m;
    m.addField("grupoEmpresas", data::FieldType::Integer);
    m.addField("EMPRESA", data::FieldType::Integer);
    m.addField("OTRO", data::FieldType::Integer);
    m.open();
    ActivarAuditoria(&m);
    // A row has to be in insert state before the company fields can be assigned.
    m.append();
    AsignarCamposEmpresa(&m);
    QCOMPARE(m.fieldByName("grupoEmpresas").asInteger(), 1);
    QCOMPARE(m.fieldByName("EMPRESA").asInteger(), 1);
    // A field that is neither company nor group stays null, so the assignment goes by name and not
    // by type.
    QVERIFY(m.fieldByName("OTRO").isNull());
    m.cancel();
    // A dataset with neither field must be accepted without an error, and its other field left
    // untouched.
    data::MemoryDataSet sinCampos;
    sinCampos.addField("X", data::FieldType::Integer);
    sinCampos.open();
    sinCampos.append();
    AsignarCamposEmpresa(&sinCampos);
    QVERIFY(sinCampos.fieldByName("X").isNull());
}

// Supplies main with the application object that the override cursor checks need. The moc output
// is included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestDatosPreparacion)
#include "tst_datospreparacion.moc"
