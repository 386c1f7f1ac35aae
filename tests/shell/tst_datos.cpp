// The shared data modules on a database with the module's schema: the company record, the
// saved filters, the SEUR destinations file, the SEUR counters, the shipment record with its
// write rules and display columns, the calculated fields and the zones' origin list.
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "support/esquema.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::EjecutarSql;
using testsupport::Valor;

namespace {

// Start of the status line text when the SEUR database cannot be opened. The tests compare the
// start with this and look for the reason after it.
const QString kTextoSeur = QStringLiteral("No se pudo conectar a la BD. de SEUR: ");

// A shipment of company 1 without a delivery note: agency 1, warehouse 1, client 1.
const char* const kExpedicion =
    "INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, CLIENTE, "
    "EMPRESA, BULTOS, PESO, NOTAS, ENVIOWSMODIFICADO_SN, PORTESPAGADOSSN) "
    "VALUES (%1, 1, 1, 1, 1, 2, 5, 'nota', 0, 0)";

}  // namespace

// One database and one set of modules serve the whole run, and the slots run in the order
// declared, so what one test leaves behind is seen by the next. Several shipments stay in the
// table, which is why the tests use different keys, such as 700, 710 and 720.
class TestDatos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void empresaColocadaEnLaDeLaEjecucion();
    void conexionSeurAlPrimerUso();
    void conexionSeurFallidaAlPrimerUso();
    void conexionSeurLeeAmbasTablas();
    void conexionSeurFallida_data();
    void conexionSeurFallida();

    void contadores_data();
    void contadores();
    void contadorSobreviveAlRollback();

    void filtrosVisiblesPorUsuario();
    void nombreTablaActuacion_data();
    void nombreTablaActuacion();
    void nombreTipoListado_data();
    void nombreTipoListado();

    void expedicionConservaColumnasSoloLectura();
    void expedicionInsertaYBorraPorClave();
    void expedicionColumnasDeVista();
    void expedicionColumnasDeAlbaranYDevolucion();
    void borradoDeFilaDeListaSoloConSuExpedicion();
    void comprobacionesTrasGrabar_data();
    void comprobacionesTrasGrabar();

    void origenesDeZonasNumeradosDesdeCero();
    void estadoDeEtiqueta();

private:
    void ejecutar(const QString& sql);
    QVariant valor(const QString& sql);

    // Declared first and so destroyed last, after the modules that work on it, even if
    // cleanupTestCase has not reset them.
    std::unique_ptr<fixtures::HostDatabase> host_;
    QTemporaryDir carpetaAplicacion_;
    // The message hook keeps a plain pointer to this object, so it has to live until
    // cleanupTestCase clears the hook.
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
};

// Commits in a transaction of its own, so the modules under test can see the change from theirs,
// as if another program had made it.
void TestDatos::ejecutar(const QString& sql) {
    db::Transaction t(host_->database());
    EjecutarSql(t, sql);
    t.commit();
}

// Reads in a new transaction each time, so it sees what has been committed and not what a module
// still holds open. When the query finds no row the result is an invalid QVariant, which the tests
// use to check that a row is gone.
QVariant TestDatos::valor(const QString& sql) {
    db::Transaction t(host_->database());
    const QVariant v = Valor(t, sql);
    t.commit();
    return v;
}

void TestDatos::initTestCase() {
    QVERIFY(carpetaAplicacion_.isValid());
    // The variable and the ini file are in place before any module is built, so the start-up finds
    // the temporary folder and the test driver.
    qputenv("RUVALO_DIR", carpetaAplicacion_.path().toUtf8());
    files::IniFile(QDir(carpetaAplicacion_.path()).filePath(QStringLiteral("Ruvalo.ini")))
        .writeString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC"),
                     fixtures::kSeurOdbcDriver);
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    // Installed before the modules, so a message raised while they start is recorded too.
    ui::setMessages(mensajes_.get());

    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(false));
    // a second company of group 1 that sorts first, so the positioning shows
    ejecutar(QStringLiteral(
        "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, GRUPOEMPRESAS, NOMBRE, MONEDABASE, "
        "MONEDASECUNDARIA, TIPOIVA) VALUES (3, '00', 1, 'Primera', 2, 1, 1)"));

    // The data modules come before the main form, which opens them for the run; cleanupTestCase
    // takes them down in the opposite order.
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
}

void TestDatos::cleanupTestCase() {
    // The main form goes first, then the modules, and the database when nothing uses it any more.
    // The hook is cleared while mensajes_ still exists.
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    ui::setMessages(nullptr);
}

// Company 3, added in initTestCase with code '00', sorts before company 1. Merely opening the
// table would leave it on the wrong record, so finding 1 proves that it was positioned.
void TestDatos::empresaColocadaEnLaDeLaEjecucion() {
    data::DataSet& e = comunes_->tEmpresas;
    QVERIFY(e.active());
    QCOMPARE(e.recordCount(), 2);
    QCOMPARE(e.fieldByName("IDEMPRESAS").asInteger(), 1);
    QCOMPARE(e.fieldByName("NIF").asString(), QString("B46000001"));
    // The added company has the two currencies the other way round, 2 and 1, so a lookup made from
    // the wrong record would show here.
    QCOMPARE(e.fieldByName("CODIGOMONEDABASE").asString(),
             valor("SELECT CODIGO FROM MONEDAS WHERE IDMONEDAS = 1").toString());
    QCOMPARE(e.fieldByName("CODIGOMONEDASECUNDARIA").asString(),
             valor("SELECT CODIGO FROM MONEDAS WHERE IDMONEDAS = 2").toString());
    QCOMPARE(e.fieldByName("PORCENTAJEIVA").asFloat(),
             valor("SELECT PORCENTAJE FROM TABLAIVA WHERE IDTABLAIVA = 1").toDouble());
    // reopening stands on it again
    e.first();
    // The cursor was just moved to the first record, company 3, so this call has to find company 1
    // again and cannot pass by standing still.
    comunes_->AbrirtEmpresas();
    QCOMPARE(e.fieldByName("IDEMPRESAS").asInteger(), 1);
}

// Depends on running before the tests that call ConectarBDSeur, since it checks the state the
// start-up left: no connection, no error in the status line and the integration table closed.
void TestDatos::conexionSeurAlPrimerUso() {
    // the start-up checked the file and left the connection to the first lookup
    QVERIFY(!comunes_->ADOConnection.isOpen());
    QVERIFY(!principal_->TextoEstado().startsWith(kTextoSeur));
    QVERIFY(!datos_->tAgenciasIntegracion.active());
    int cargas = 0;
    // The callback counts how often the load that follows a connection is run. It holds a
    // reference to a local variable, so it is removed before the function ends.
    comunes_->AlConectarBDSeur = [&] { ++cargas; };
    comunes_->AbrirBDSeurPendiente();
    QVERIFY2(comunes_->ADOConnection.isOpen(), qPrintable(principal_->TextoEstado()));
    QCOMPARE(cargas, 1);
    QVERIFY(!principal_->TextoEstado().startsWith(kTextoSeur));
    // connected once: later lookups find it open
    comunes_->AbrirBDSeurPendiente();
    // Still 1: a second request on an open connection must not repeat the load.
    QCOMPARE(cargas, 1);
    comunes_->AlConectarBDSeur = nullptr;
}

void TestDatos::conexionSeurFallidaAlPrimerUso() {
    // a driver that fails is told when the connection is made, in the same words
    const QString ini = QDir(carpetaAplicacion_.path()).filePath(QStringLiteral("Ruvalo.ini"));
    // Names a driver that is not installed. The database file itself is present, so preparing
    // succeeds and just the connection can fail.
    files::IniFile(ini).writeString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC"),
                                    QStringLiteral("ControladorQueNoExiste"));
    principal_->EstablecerTextoEstado(QString());
    comunes_->PrepararBDSeur(host_->folder());
    // Preparing reports nothing, since it does not try the driver; the error belongs to the first
    // use.
    QCOMPARE(principal_->TextoEstado(), QString());
    QVERIFY(!comunes_->ADOConnection.isOpen());
    comunes_->AbrirBDSeurPendiente();
    // The good driver is restored before the checks, so a failed check cannot leave the wrong name
    // to later tests. It also sharpens the last part: the driver name is valid again, and the
    // connection must still stay closed.
    files::IniFile(ini).writeString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC"),
                                    fixtures::kSeurOdbcDriver);
    QVERIFY(!comunes_->ADOConnection.isOpen());
    QVERIFY2(principal_->TextoEstado().startsWith(kTextoSeur), qPrintable(principal_->TextoEstado()));
    // one try, as at start-up: the file is not tried again behind the clerk's back
    principal_->EstablecerTextoEstado(QString());
    // The failed attempt has used up the pending connection, so this call does nothing: it neither
    // connects nor writes the status line that was just cleared.
    comunes_->AbrirBDSeurPendiente();
    QVERIFY(!comunes_->ADOConnection.isOpen());
    QCOMPARE(principal_->TextoEstado(), QString());
}

void TestDatos::conexionSeurLeeAmbasTablas() {
    // Connects at once, without waiting for a first lookup, and replaces whatever state the
    // previous test left.
    comunes_->ConectarBDSeur(host_->folder());
    QVERIFY(comunes_->ADOConnection.isOpen());
    // The values are bound by position. The town is padded to 25 characters, so "SANT CUGAT DEL
    // VALLES", which has 21, gets four blanks.
    const odbc::Result cp = comunes_->ADOConnection.select(
        comunes_->qDatosSEUR.Sql, {QString("08172"), QString("ES"),
                                   QString("SANT CUGAT DEL VALLES").leftJustified(25)});
    QCOMPARE(int(cp.rows.size()), 1);
    // The column is found by name, so the check does not depend on the order of the select list.
    QCOMPARE(cp.rows[0][cp.columns.indexOf("DELEGACION_SEUR")].toInt(), 8);
    // The first value, 8, equals the DELEGACION_SEUR read just above.
    const odbc::Result d = comunes_->ADOConnection.select(comunes_->qDatosDestinoSEUR.Sql,
                                                          {8, 3, 1, 2});
    QCOMPARE(int(d.rows.size()), 1);
    QCOMPARE(d.rows[0][d.columns.indexOf("LINEA_TRANSPORTE")].toInt(), 1);
    // The postal code is a pattern here: "28%" takes the codes that begin with 28, and three rows
    // match.
    const odbc::Result uno =
        comunes_->ADOConnection.select(comunes_->qDatosSEUR1.Sql, {QString("28%"), QString("01")});
    QCOMPARE(int(uno.rows.size()), 3);
    // read only
    QVERIFY_THROWS_EXCEPTION(odbc::Error, comunes_->ADOConnection.execute(
                                              "DELETE FROM DESTINOS"));
    // The delete was refused with an exception; the count shows that the four rows are also still
    // there.
    QCOMPARE(int(comunes_->ADOConnection.select("SELECT ID FROM DESTINOS").rows.size()), 4);
}

// A semicolon separates the attributes of an ODBC connection string and braces quote a value. A
// folder containing either could change the meaning of the string, so it has to be refused with
// its own reason. A plain missing folder gives "No existe".
void TestDatos::conexionSeurFallida_data() {
    QTest::addColumn<QString>("carpeta");
    QTest::addColumn<QString>("razon");
    QTest::newRow("fichero ausente") << QStringLiteral("NOEXISTE") << QStringLiteral("No existe");
    QTest::newRow("atributo inyectado")
        << QStringLiteral("x;DRIVER=/tmp/lib.so;") << QStringLiteral("no puede contener");
    QTest::newRow("llaves") << QStringLiteral("{x}") << QStringLiteral("no puede contener");
}

void TestDatos::conexionSeurFallida() {
    QFETCH(QString, carpeta);
    QFETCH(QString, razon);
    // A good connection comes first, so the test also shows that a failed call closes the one that
    // was open instead of leaving the old data in use.
    comunes_->ConectarBDSeur(host_->folder());
    QVERIFY(comunes_->ADOConnection.isOpen());
    // The folder is joined to the real one, so "NOEXISTE" becomes a missing subfolder of it.
    comunes_->ConectarBDSeur(QDir(host_->folder()).filePath(carpeta));
    QVERIFY(!comunes_->ADOConnection.isOpen());
    QVERIFY2(principal_->TextoEstado().startsWith(kTextoSeur), qPrintable(principal_->TextoEstado()));
    QVERIFY2(principal_->TextoEstado().contains(razon), qPrintable(principal_->TextoEstado()));
}

// Both counters follow the same rules on different generators, so one test body serves the two
// rows.
void TestDatos::contadores_data() {
    QTest::addColumn<bool>("interno");
    QTest::addColumn<QString>("generador");
    QTest::newRow("etiquetas") << false << QStringLiteral("GENIDCONTADORSEUR");
    QTest::newRow("manifiesto") << true << QStringLiteral("GENIDCONTADORINTERNOSEUR");
}

void TestDatos::contadores() {
    QFETCH(bool, interno);
    QFETCH(QString, generador);
    // The first argument is the request: 1 sets the counter to numero, 2 advances it by one and 3
    // reads it. Each returns the resulting value.
    const auto contador = [&](int peticion, int numero) {
        return interno ? datos_->ContadorInternoSEUR(peticion, numero)
                       : datos_->ContadorSEUR(peticion, numero);
    };
    // Setting 500 gives 500. Two reads leave it there and ignore the 7 they are given, the advance
    // gives 501 and also ignores its 7, and the last read confirms 501.
    QCOMPARE(contador(1, 500), 500);
    QCOMPARE(contador(3, 7), 500);
    QCOMPARE(contador(3, 7), 500);
    QCOMPARE(contador(2, 7), 501);
    QCOMPARE(contador(3, 0), 501);
    // seen by another connection at once: committed
    QCOMPARE(valor(QString("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generador)).toInt(), 501);
    // The counter's own transaction must be closed after each use; the value has already been read
    // from another one above.
    QVERIFY(!datos_->IBTransactionContadorSEUR->active());
}

// A Firebird generator is outside transaction control, so a number once handed out is not given
// again when the work around it is undone. Here 40 is set, the advance gives 41, and 41 remains
// after the rollback.
void TestDatos::contadorSobreviveAlRollback() {
    datos_->ContadorSEUR(1, 40);
    // Started if need be, so that there is a real transaction to roll back.
    if (!principal_->IBTTransportes.active()) principal_->IBTTransportes.start();
    const int siguiente = datos_->ContadorSEUR(2, 0);
    principal_->IBTTransportes.rollback();
    QCOMPARE(siguiente, 41);
    QCOMPARE(datos_->ContadorSEUR(3, 0), 41);
}

// Filter 11 is private to user 1. User 1 therefore sees it next to the shared filter 1, while user
// 2 sees filter 1 and their own filter 2, but not 11.
void TestDatos::filtrosVisiblesPorUsuario() {
    ejecutar("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, PRIVADO, "
             "USUARIOALTA) VALUES (11, 'Privado de SYSDBA', 'qZonas', 1, 1)");
    const auto nombres = [&] {
        QStringList n;
        data::DataSet& f = comunes_->tFiltrosBusquedas;
        for (f.first(); !f.eof(); f.next())
            n << f.fieldByName("IDFILTROSBUSQUEDAS").asString() + ":" +
                     f.fieldByName("NOMBREUSUARIOALTA").asString();
        // Sorted as text so the order of the query does not matter. "11:SYSDBA" comes before
        // "1:SYSDBA" because the character 1 sorts before the colon.
        n.sort();
        return n;
    };
    // The user is set before the table is opened, because the opening is what applies it; changing
    // it later needs another opening, as done below for user 2.
    principal_->IdUsuario = 1;
    comunes_->AbrirtFiltrosBusquedas();
    QCOMPARE(nombres(), (QStringList{"11:SYSDBA", "1:SYSDBA"}));
    principal_->IdUsuario = 2;
    comunes_->AbrirtFiltrosBusquedas();
    QCOMPARE(nombres(), (QStringList{"1:SYSDBA", "2:ANA"}));
    principal_->IdUsuario = 1;
    // Closed before the row is deleted. User and table are put back as they were, for the tests
    // that follow.
    comunes_->tFiltrosBusquedas.close();
    ejecutar("DELETE FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = 11");
}

// The calculated name is the query name without its first character: "qZonas" gives "Zonas", and a
// single character leaves nothing.
void TestDatos::nombreTablaActuacion_data() {
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("vacía") << "" << "";
    QTest::newRow("un carácter") << "q" << "";
    QTest::newRow("qZonas") << "qZonas" << "Zonas";
}

void TestDatos::nombreTablaActuacion() {
    QFETCH(QString, consulta);
    QFETCH(QString, esperado);
    // An empty consulta is stored as NULL and not as an empty string, so the first row covers a
    // column without a value.
    ejecutar(QString("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, "
                     "PRIVADO, USUARIOALTA) VALUES (20, 'F', %1, 0, 1)")
                 .arg(consulta.isEmpty() ? QString("NULL") : "'" + consulta + "'"));
    comunes_->AbrirtFiltrosBusquedas();
    data::DataSet& f = comunes_->tFiltrosBusquedas;
    QVERIFY(f.locate("IDFILTROSBUSQUEDAS", 20));
    QCOMPARE(f.fieldByName("NombreTablaActuacion").asString(), esperado);
    // Closed and deleted at the end, because the next data row inserts the same key, 20.
    f.close();
    ejecutar("DELETE FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = 20");
}

// The stored code is turned into a readable name. Both 0 and a missing code are shown as "Libre".
void TestDatos::nombreTipoListado_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("21102") << "21102" << QStringLiteral("Etiquetas Albarán Venta");
    QTest::newRow("21107") << "21107" << QStringLiteral("Etiquetas Envío Seur");
    QTest::newRow("0") << "0" << QStringLiteral("Libre");
    QTest::newRow("nulo") << "NULL" << QStringLiteral("Libre");
}

void TestDatos::nombreTipoListado() {
    QFETCH(QString, tipo);
    QFETCH(QString, esperado);
    // tipo goes into the statement without quotes, so the text "NULL" becomes a real null and the
    // others become numbers.
    ejecutar(QString("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS) "
                     "VALUES (90, 'L', 'x', %1, 0, 1)")
                 .arg(tipo));
    TvdIBDataSet& l = datos_->tListados;
    // Closed first, so that the parameter takes effect in a fresh opening.
    l.close();
    l.setParam("GrupoEmpresas", 1);
    l.open();
    QVERIFY(l.locate("IDLISTADOS", 90));
    QCOMPARE(l.fieldByName("NombreTipoListado").asString(), esperado);
    l.close();
    ejecutar("DELETE FROM LISTADOS WHERE IDLISTADOS = 90");
}

// Shows that a post leaves the notes and the courier flag alone, whatever the record holds in
// memory, so a long edit does not undo changes made elsewhere.
void TestDatos::expedicionConservaColumnasSoloLectura() {
    ejecutar(QString(kExpedicion).arg(700));
    TvdIBDataSet& t = datos_->tAlbaranesVenta_Aux;
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", 700);
    datos_->AbrirdsAlbaranesVenta_Aux();
    QCOMPARE(t.recordCount(), 1);
    // another program changes the notes and the courier flag meanwhile
    ejecutar("UPDATE ALBARANESVENTA_AUX SET NOTAS = 'de fuera', ENVIOWSMODIFICADO_SN = 1 "
             "WHERE IDALBARANESVENTA_AUX = 700");
    // The record still holds the values read earlier, 'nota' and 0, while the table now has 'de
    // fuera' and 1. After the post the weight must be 9.5, the notes still 'de fuera' in spite of
    // the edit, and the flag still 1 and not the old 0.
    t.edit();
    t.fieldByName("NOTAS").setValue("mía");
    t.fieldByName("PESO").setValue(9.5);
    t.post();
    QCOMPARE(valor("SELECT PESO FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = 700").toDouble(),
             9.5);
    QCOMPARE(valor("SELECT NOTAS FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = 700").toString(),
             QString("de fuera"));
    QCOMPARE(valor("SELECT ENVIOWSMODIFICADO_SN FROM ALBARANESVENTA_AUX "
                   "WHERE IDALBARANESVENTA_AUX = 700").toInt(),
             1);
    // The loading flag has to be down again once the post is over.
    QVERIFY(!datos_->CargandoRxEtiquetas);
    t.close();
}

void TestDatos::expedicionInsertaYBorraPorClave() {
    TvdIBDataSet& t = datos_->tAlbaranesVenta_Aux;
    t.close();
    // No shipment has the key -1, so the set opens empty but ready for an append.
    t.setParam("IDALBARANESVENTA_AUX", -1);
    datos_->AbrirdsAlbaranesVenta_Aux();
    QVERIFY(t.isEmpty());
    t.append();
    // These three values are filled in by the append itself; the test has not assigned any field
    // yet.
    QCOMPARE(t.fieldByName("PORTESPAGADOSSN").asInteger(), 0);
    QCOMPARE(t.fieldByName("EMPRESA").asInteger(), 1);
    QCOMPARE(t.fieldByName("STATUSENVIO").asInteger(), 0);
    t.fieldByName("AGENCIATRANSPORTE").setValue(1);
    t.fieldByName("ALMACEN").setValue(1);
    t.fieldByName("PROVEEDOR").setValue(1);
    t.fieldByName("PESO").setValue(3);
    t.post();
    // The key was not assigned here either, so after the post the record must already carry the
    // one it was stored with. The queries below depend on it.
    const int id = t.fieldByName("IDALBARANESVENTA_AUX").asInteger();
    QVERIFY(id > 0);
    QCOMPARE(valor(QString("SELECT PROVEEDOR FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                       .arg(id))
                 .toInt(),
             1);
    // Deletes the current record by that key; the query after it must find no row at all.
    t.remove();
    QVERIFY(!valor(QString("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                           "WHERE IDALBARANESVENTA_AUX = %1")
                       .arg(id))
                 .isValid());
    t.close();
}

// The shipment goes to a supplier and has neither client nor delivery note. The supplier columns
// are therefore filled, while the client name and the note number must be null and not an empty
// text or 0.
void TestDatos::expedicionColumnasDeVista() {
    ejecutar("INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
             "PROVEEDOR, EMPRESA, PORTESPAGADOSSN) VALUES (701, 1, 1, 1, 1, 0)");
    TvdIBDataSet& t = datos_->tAlbaranesVenta_Aux;
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", 701);
    datos_->AbrirdsAlbaranesVenta_Aux();
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.fieldByName("NOMBREPROVEEDOR").asString(), QString("Envases del Turia"));
    QCOMPARE(t.fieldByName("CODIGOPOSTALPROVEEDOR").asString(), QString("46001"));
    // Where the seeded value is not fixed in this test it is read straight from its table, so the
    // check is that the join reaches the right row.
    QCOMPARE(t.fieldByName("CODIGOAGENCIA").asString(),
             valor("SELECT CODIGO FROM AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE = 1").toString());
    QCOMPARE(t.fieldByName("CPALMACENORIGEN").asString(),
             valor("SELECT CODIGOPOSTAL FROM ALMACENES WHERE IDALMACENES = 1").toString());
    QCOMPARE(t.fieldByName("INTEGRACION_CLAVE").asString(), QString("01"));
    QCOMPARE(t.fieldByName("LISTADO_NOMBRE").asString(),
             valor("SELECT L.NOMBRE FROM LISTADOS L JOIN AGENCIASTRANSPORTE A "
                   "ON A.MODELOETIQUETA = L.IDLISTADOS WHERE A.IDAGENCIASTRANSPORTE = 1")
                 .toString());
    QVERIFY(t.fieldByName("NOMBRECLIENTE").isNull());
    QVERIFY(t.fieldByName("NUMEROALBARAN").isNull());
    t.close();
}

// Shipment 740 points to delivery note 810 and shipment 741 to return 820. Each must show the
// number, reference and series of its own document, and null for the number of the other kind.
void TestDatos::expedicionColumnasDeAlbaranYDevolucion() {
    ejecutar("INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, SERIEDOCUMENTO, NUMERO, "
             "REFERENCIAALBARAN, CLIENTE, ALMACEN) VALUES (810, 1, 1, 4321, 'REF-AV', 1, 1)");
    ejecutar("INSERT INTO CABECERARMACLIENTES (IDCABRMA, EMPRESA, SERIE, NUMERO, REFERENCIA, "
             "CLIENTE, ALMACEN) VALUES (820, 1, 1, 55, 'REF-RMA', 1, 1)");
    ejecutar("INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
             "CLIENTE, EMPRESA, ALBARANVENTA, PORTESPAGADOSSN) VALUES (740, 1, 1, 1, 1, 810, 0)");
    ejecutar("INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, AGENCIATRANSPORTE, ALMACEN, "
             "CLIENTE, EMPRESA, ID_CABRMACLIENTE, ES_RMA, PORTESPAGADOSSN) "
             "VALUES (741, 1, 1, 1, 1, 820, 1, 0)");
    // Both documents use series 1, so one expected code serves the two checks.
    const QString serie = valor("SELECT CODIGO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = 1")
                              .toString();
    TvdIBDataSet& t = datos_->tAlbaranesVenta_Aux;
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", 740);
    datos_->AbrirdsAlbaranesVenta_Aux();
    QCOMPARE(t.fieldByName("NUMEROALBARAN").asInteger(), 4321);
    QCOMPARE(t.fieldByName("REFERENCIAALBARAN").asString(), QString("REF-AV"));
    QCOMPARE(t.fieldByName("CODIGOSERIE").asString(), serie);
    QCOMPARE(t.fieldByName("NOMBRECLIENTE").asString(),
             valor("SELECT NOMBRE FROM CLIENTES WHERE IDCLIENTES = 1").toString());
    // A shipment with a delivery note has no return number; the second half checks the opposite
    // case.
    QVERIFY(t.fieldByName("NUMERORMA").isNull());
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", 741);
    datos_->AbrirdsAlbaranesVenta_Aux();
    QCOMPARE(t.fieldByName("NUMERORMA").asInteger(), 55);
    QCOMPARE(t.fieldByName("REFERENCIARMA").asString(), QString("REF-RMA"));
    QCOMPARE(t.fieldByName("CODIGOSERIERMA").asString(), serie);
    QVERIFY(t.fieldByName("NUMEROALBARAN").isNull());
    t.close();
}

// Removing a row from the list also deletes the shipment in the database, but just when the open
// record is that same shipment.
void TestDatos::borradoDeFilaDeListaSoloConSuExpedicion() {
    ejecutar(QString(kExpedicion).arg(710));
    ejecutar(QString(kExpedicion).arg(711));
    TvdIBDataSet& t = datos_->tAlbaranesVenta_Aux;
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", 710);
    datos_->AbrirdsAlbaranesVenta_Aux();
    data::DataSet& lista = datos_->RxAV_AUX;
    if (!lista.active()) lista.open();
    // Rows from earlier use are cleared, so the list holds exactly 710 and 711 and the final
    // isEmpty check is meaningful.
    datos_->RxAV_AUX.emptyTable();
    // Each record is given one value, which lands in the first field, the shipment key.
    for (int id : {710, 711}) lista.appendRecord({id});
    // out of step: the list stands on 711, the record on 710
    QVERIFY(lista.locate("IDALBARANESVENTA_AUX", 711));
    // Row 711 leaves the list, yet both shipments stay in the table: the open record is 710, so
    // nothing may be deleted there.
    lista.remove();
    QVERIFY(valor("SELECT 1 FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = 710").isValid());
    QVERIFY(valor("SELECT 1 FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = 711").isValid());
    // in step
    QVERIFY(lista.locate("IDALBARANESVENTA_AUX", 710));
    // Now list and record agree on 710, so the shipment goes as well. The list is left empty
    // because 711 was already taken out.
    lista.remove();
    QVERIFY(!valor("SELECT 1 FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = 710").isValid());
    QVERIFY(lista.isEmpty());
    // emptying deletes nothing
    t.close();
    // Record and list are brought into step on 711 on purpose. A single removal would now delete
    // the shipment, so its survival shows that emptying the list does not take that path.
    t.setParam("IDALBARANESVENTA_AUX", 711);
    datos_->AbrirdsAlbaranesVenta_Aux();
    lista.appendRecord({711});
    datos_->RxAV_AUX.emptyTable();
    QVERIFY(valor("SELECT 1 FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = 711").isValid());
    t.close();
}

// The checks go in order: warehouse, then client or supplier, then agency, and the first one
// missing is the one reported. With all four empty the notice is about the warehouse. Either a
// client or a supplier is enough, as the third row has just a supplier.
void TestDatos::comprobacionesTrasGrabar_data() {
    QTest::addColumn<QString>("almacen");
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<QString>("proveedor");
    QTest::addColumn<QString>("agencia");
    QTest::addColumn<QString>("aviso");
    QTest::addColumn<bool>("abortado");
    QTest::newRow("nada") << "NULL" << "NULL" << "NULL" << "NULL"
                          << QStringLiteral("Debe seleccionar un almacén antes de confirmar los cambios")
                          << true;
    QTest::newRow("sin cliente ni proveedor")
        << "1" << "NULL" << "NULL" << "NULL"
        << QStringLiteral("Debe seleccionar un cliente o un proveedor antes de confirmar los cambios")
        << true;
    QTest::newRow("sin agencia")
        << "1" << "NULL" << "1" << "NULL"
        << QStringLiteral("Debe seleccionar una agencia de transportes antes de confirmar los cambios")
        << true;
    // a complete row is priced; agency 1 has no zone in this database
    QTest::newRow("completa")
        << "1" << "1" << "NULL" << "1"
        << QStringLiteral("Elija otra agencia de transporte. Es posible que la agencia \r\n"
                          "actual no exista o que no contemple este origen con este \r\n"
                          "destino.")
        << false;
}

void TestDatos::comprobacionesTrasGrabar() {
    QFETCH(QString, almacen);
    QFETCH(QString, cliente);
    QFETCH(QString, proveedor);
    QFETCH(QString, agencia);
    QFETCH(QString, aviso);
    QFETCH(bool, abortado);
    // the record's own filter wants an agency, so it is read with one and changed in memory
    ejecutar("DELETE FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = 720");
    // A fresh copy for each data row, with weight 5, since the previous row has changed it.
    ejecutar(QString(kExpedicion).arg(720));
    TvdIBDataSet& t = datos_->tAlbaranesVenta_Aux;
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", 720);
    datos_->AbrirdsAlbaranesVenta_Aux();
    t.edit();
    // The text "NULL" becomes a null variant, which empties the field; any other text is stored as
    // a number.
    const auto poner = [&](const char* campo, const QString& v) {
        t.fieldByName(campo).setValue(v == "NULL" ? QVariant() : QVariant(v.toInt()));
    };
    poner("ALMACEN", almacen);
    poner("CLIENTE", cliente);
    poner("PROVEEDOR", proveedor);
    poner("AGENCIATRANSPORTE", agencia);
    // Different from the 5 in the table, so the value read back later tells whether the write took
    // place.
    t.fieldByName("PESO").setValue(12.0);
    // The record of messages grows through the whole run, so the new ones are counted from here.
    const int antes = int(mensajes_->recorded().size());
    bool abortada = false;
    // ui::Abort is the silent way out after the notice was shown. Any other exception is a real
    // failure and is left to escape.
    try {
        t.post();
    } catch (const ui::Abort&) {
        abortada = true;
    }
    QCOMPARE(abortada, abortado);
    // The checks come after the write: the weight of 12 is already committed even in the rows
    // where the post ends in an abort. An abort here does not mean that the change was undone.
    QCOMPARE(valor("SELECT PESO FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = 720").toDouble(),
             12.0);
    const auto& registro = mensajes_->recorded();
    if (aviso.isEmpty()) {
        QCOMPARE(int(registro.size()), antes);
    } else {
        // Exactly one notice for each post, and it must be the one for the first check that
        // failed.
        QCOMPARE(int(registro.size()), antes + 1);
        QCOMPARE(registro.last().text, aviso);
    }
    // The flag must also be down when the post was left through an exception.
    QVERIFY(!datos_->CargandoRxEtiquetas);
    t.close();
}

void TestDatos::origenesDeZonasNumeradosDesdeCero() {
    // The zone copies the postal code of warehouse 1, so at least that warehouse matches as an
    // origin. The next insert does the same for agency 2.
    ejecutar("INSERT INTO ZONAS_AGENCIAS (AGENCIA, NOMBREZONA, CODIGOZONA, CPOSTAL, LOCALIDAD, "
             "PRECIOKG, GRUPOEMPRESAS) SELECT 1, 'Z1', 'Z1', CODIGOPOSTAL, 'X', 1, 1 "
             "FROM ALMACENES WHERE IDALMACENES = 1");
    ejecutar("INSERT INTO ZONAS_AGENCIAS (AGENCIA, NOMBREZONA, CODIGOZONA, CPOSTAL, LOCALIDAD, "
             "PRECIOKG, GRUPOEMPRESAS) SELECT 2, 'Z2', 'Z2', CODIGOPOSTAL, 'X', 1, 1 "
             "FROM ALMACENES WHERE IDALMACENES = 1");
    // Counts the distinct combinations of agency, postal code and warehouse. Two warehouses
    // sharing a postal code count separately, so the number depends on the seeded data and is not
    // written as a constant.
    const int n = valor("SELECT COUNT(*) FROM (SELECT DISTINCT Z.AGENCIA, Z.CPOSTAL, A.IDALMACENES "
                        "FROM ZONAS_AGENCIAS Z JOIN ALMACENES A ON A.CODIGOPOSTAL = Z.CPOSTAL "
                        "WHERE Z.GRUPOEMPRESAS = 1)")
                      .toInt();
    QVERIFY(n >= 2);
    data::DataSet& rx = datos_->RxZonas;
    // Goes through the whole list and leaves the cursor at its end.
    const auto ids = [&] {
        QList<int> v;
        for (rx.first(); !rx.eof(); rx.next()) v << rx.fieldByName("ID").asInteger();
        return v;
    };
    // The keys run from 0 to n - 1: with three origins they are 0, 1 and 2.
    QList<int> esperado;
    for (int i = 0; i < n; ++i) esperado << i;
    datos_->CargarRxZonas();
    QCOMPARE(ids(), esperado);
    // The loading flag is down again, so the append below is treated as one made by the user.
    QVERIFY(!datos_->CargandoRxZonas);
    rx.append();
    rx.fieldByName("AGENCIA").setValue(9);
    rx.post();
    // A row added by hand gets n + 1, not the next key in the series: with two origins loaded as 0
    // and 1, the new one is 3.
    QCOMPARE(rx.fieldByName("ID").asInteger(), n + 1);
    // Loading again starts from an empty list: the added row disappears and the numbering returns
    // to zero.
    datos_->CargarRxZonas();
    QCOMPARE(ids(), esperado);
}

void TestDatos::estadoDeEtiqueta() {
    ejecutar(QString(kExpedicion).arg(730));
    ejecutar("UPDATE ALBARANESVENTA_AUX SET TRACKLING = '28083100000015', ENVIOWSMODIFICADO_SN = 1 "
             "WHERE IDALBARANESVENTA_AUX = 730");
    ejecutar("INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, NUMERO, CLIENTE, ALMACEN) "
             "VALUES (800, 1, 800, 1, 1)");
    // The delivery note is what points to the shipment. The state is asked for by note number,
    // 800, and has to be found through this link in shipment 730.
    ejecutar("UPDATE ALBARANESVENTA SET ALBARANVENTA_AUX = 730 WHERE IDALBARANESVENTA = 800");
    // The state is read in the same way for the three couriers; what differs is how each one
    // judges the number.
    for (Mensajeria m : {Mensajeria::CorreosExpress, Mensajeria::MRW, Mensajeria::SEUR}) {
        const EstadoEtiqueta e = principal_->Despacho.LeerEstadoEtiqueta(m, 800);
        QCOMPARE(e.Trackling, QString("28083100000015"));
        QCOMPARE(e.EnvioWsModificado, 1);
        // An unknown document gives an empty number and 0 instead of an exception, the same values
        // as a shipment that was never recorded or changed.
        const EstadoEtiqueta ninguno = principal_->Despacho.LeerEstadoEtiqueta(m, 99999);
        QVERIFY(ninguno.Trackling.isEmpty());
        QCOMPARE(ninguno.EnvioWsModificado, 0);
    }
}

QTEST_MAIN(TestDatos)
#include "tst_datos.moc"
