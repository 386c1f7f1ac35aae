// The SEUR destinations lookups on the SQLite file through ODBC, and on a copy whose
// CODIGO_POSTAL is an integer as in SEUR's own file; the locality picker offscreen, its writes
// read back through attachments of the test's own.
#include "components/rejilla/tvddbgrid.h"
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/TFormVentanaBuscarLocalidadesSeur.h"
#include "couriers/seur/configuracionseur.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "support/entornoexpediciones.h"
#include "support/esquema.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Ticks the row of that town, as a click in its check box does.
void marcar(TFormVentanaBuscarLocalidadesSeur& P, const QString& Localidad) {
    // Works on the form's own dataset and leaves it standing on the ticked row.
    data::DataSet& t = P.RxLocalidadesSeur;
    for (t.first(); !t.eof(); t.next())
        if (t.fieldByName("Localidad").asString() == Localidad) {
            // A field can be changed only between edit and post; the post is what stores the tick
            // in the row.
            t.edit();
            t.fieldByName("Seleccionar").setValue(1);
            t.post();
            return;
        }
    // Marks the test as failed but returns from this function only, so the caller goes on with
    // nothing ticked.
    QFAIL(qPrintable("no row " + Localidad));
}

}  // namespace

// The environment, the SEUR module and the two destination files are built once and shared by all
// tests; init puts back the rows that tests change. A test first picks a file with conectar, then
// either calls the lookups on seur_, where scripted answers stand in for the user, or builds the
// picker itself and works its buttons. Results are checked on screen state, on returned routes and
// in the databases.
class TestDestinosSEUR : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void busquedas_data();
    void busquedas();
    void eligeEnElSelector_data();
    void eligeEnElSelector();
    void cancelarDejaLaRutaVacia();
    void sinConexion();
    void cargaAlConectar();
    void selectorEnPantalla();
    void selectorEscribeLocalidad_data();
    void selectorEscribeLocalidad();
    void selectorRemitenteSoloCancela();

private:
    // Connects to one of the two files: true for the one with integer postal codes, false for the
    // one with text.
    void conectar(bool entero);
    QString localidadExpedicion(int Id);
    QStringList codigosPostales(const QString& codigo);

    // Must outlive seur_, which is why cleanupTestCase releases seur_ first. The declaration order
    // gives the same result if the members are destroyed without it.
    std::unique_ptr<testsupport::EntornoExpediciones> entorno_;
    std::unique_ptr<TDatosSEUR> seur_;
    QTemporaryDir texto_;
    QTemporaryDir entero_;
    // Key of the ALBARANESVENTA_AUX row that belongs to delivery note 4. The lookups receive it,
    // and the chosen town is written to that row.
    int expedicion4_ = 0;
};

void TestDestinosSEUR::initTestCase() {
    fixtures::createSeurDestinationsFile(texto_.path(), false);
    fixtures::createSeurDestinationsFile(entero_.path(), true);
    entorno_ = std::make_unique<testsupport::EntornoExpediciones>();
    // the postal-code database beside the host's, connected as the start-up does
    const QString Codigos = fixtures::createPostalCodeDatabase(entorno_->host().folder());
    entorno_->datos().BaseDatosCodigosPostales.attach(Codigos, fixtures::kUser,
                                                      fixtures::kPassword);
    entorno_->datos().IBTransaccionCodigosPostales.start();
    // Built last, once the environment exists and the postal-code database is attached with its
    // transaction started.
    seur_ = std::make_unique<TDatosSEUR>();
    expedicion4_ = entorno_->expedicionDeAlbaran(4);
}

void TestDestinosSEUR::cleanupTestCase() {
    seur_.reset();
    entorno_.reset();
}

// Restores what an earlier test may have written: the consignment's town goes back to 'SANT CUGAT'
// and the 08172 rows disappear. Without this, a row left by one picker test would make the next
// one's check for a single added row meaningless.
void TestDestinosSEUR::init() {
    entorno_->confirmarPrograma();
    entorno_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_POBLACION = "
                                      "'SANT CUGAT' WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(expedicion4_));
    db::Database b;
    b.attach(entorno_->host().postalCodesPath(), fixtures::kUser, fixtures::kPassword);
    db::Transaction t(b);
    testsupport::EjecutarSql(t, "DELETE FROM CODIGOS_POSTALES WHERE CODIGOPOSTAL = '08172'");
    // The deletion is made through a separate attachment, so it has to be committed before the
    // program's own connection can see it.
    t.commit();
    CargarConfiguracionSEUR();
    TFormVentanaBuscarLocalidadesSeur::AlMostrar() = nullptr;
    // The result is dropped: taking the pending messages here keeps them out of the lists that the
    // test compares later.
    entorno_->mensajesNuevos();
}

void TestDestinosSEUR::cleanup() {
    // The hook is static and would otherwise act on the picker of a later test.
    TFormVentanaBuscarLocalidadesSeur::AlMostrar() = nullptr;
}

void TestDestinosSEUR::conectar(bool entero) {
    DatosComunes->ConectarBDSeur((entero ? entero_ : texto_).path());
    QVERIFY(DatosComunes->ADOConnection.isOpen());
    // Nothing is asked of seur_ between connecting and this check, so the connection itself must
    // have caused the tables to load.
    QVERIFY(seur_->Destinos().Cargado());
}

QString TestDestinosSEUR::localidadExpedicion(int Id) {
    return entorno_
        ->valor(QStringLiteral("SELECT DESTINATARIO_POBLACION FROM ALBARANESVENTA_AUX "
                               "WHERE IDALBARANESVENTA_AUX = %1")
                    .arg(Id))
        .toString();
}

// Returns one text per row, fields joined with a bar and rows in order of ID, so a single
// comparison covers both content and number of rows. The new attachment shows only what the
// program has committed.
QStringList TestDestinosSEUR::codigosPostales(const QString& codigo) {
    db::Database b;
    b.attach(entorno_->host().postalCodesPath(), fixtures::kUser, fixtures::kPassword);
    db::Transaction t(b);
    const QStringList f = testsupport::Filas(
        t, QStringLiteral("SELECT CODIGOPOSTAL || '|' || LOCALIDAD || '|' || PROVINCIA || '|' || "
                          "CODIGOPAIS FROM CODIGOS_POSTALES WHERE CODIGOPOSTAL = '%1' ORDER BY ID")
               .arg(codigo));
    t.commit();
    return f;
}

void TestDestinosSEUR::busquedas_data() {
    QTest::addColumn<bool>("entero");
    QTest::addColumn<QString>("cp");
    QTest::addColumn<QString>("localidad");
    QTest::addColumn<int>("producto");
    QTest::addColumn<QString>("delegacion");
    QTest::addColumn<QString>("plataforma");
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QString>("nombre");
    // Every case runs against both files, six rows in all, with the same expected results: the
    // column type must not affect the lookup.
    for (bool entero : {false, true}) {
        const char* copia = entero ? "integer" : "text";
        // the 7-character form misses, its first five characters hit
        QTest::addRow("%s: 08019 on the second attempt", copia)
            << entero << "08019  " << QString("BARCELONA").leftJustified(25) << 2 << "8"
            << "3"
            << "1"
            << "BARCELONA";
        QTest::addRow("%s: town in other case", copia) << entero << "28021  "
                                                       << "madrid" << 2 << "28"
                                                       << "1"
                                                       << "2"
                                                       << "MADRID";
        // Product 9 has no destination row. The delivery office and platform are still found,
        // while the line falls back to "0" and the name stays empty.
        QTest::addRow("%s: no DESTINOS row", copia) << entero << "46001  "
                                                    << "VALENCIA" << 9 << "46"
                                                    << "2"
                                                    << "0"
                                                    << "";
    }
}

void TestDestinosSEUR::busquedas() {
    QFETCH(bool, entero);
    QFETCH(QString, cp);
    QFETCH(QString, localidad);
    QFETCH(int, producto);
    conectar(entero);
    QString d, p, carga, linea, nombre;
    // The last five arguments are filled by the call. QTEST then compares four of them with the
    // data column of the given name; carga is not compared.
    seur_->BuscarCodigoPlazaDestino(cp, "ES", localidad, "D", producto, 1, expedicion4_, d, p,
                                    carga, linea, nombre);
    QTEST(d, "delegacion");
    QTEST(p, "plataforma");
    QTEST(linea, "linea");
    QTEST(nombre, "nombre");
    // A town that is found must not bring up the picker or a notice.
    QVERIFY(entorno_->mensajesNuevos().isEmpty());
}

void TestDestinosSEUR::eligeEnElSelector_data() {
    QTest::addColumn<bool>("entero");
    QTest::newRow("text") << false;
    QTest::newRow("integer") << true;
}

void TestDestinosSEUR::eligeEnElSelector() {
    QFETCH(bool, entero);
    conectar(entero);
    // Runs while BuscarRuta has the picker up, which is the only moment to tick a row, as the call
    // does not return until the picker is answered. A failed comparison in here leaves only the
    // lambda.
    TFormVentanaBuscarLocalidadesSeur::AlMostrar() = [](TFormVentanaBuscarLocalidadesSeur& P) {
        QCOMPARE(P.RxLocalidadesSeur.recordCount(), 1);
        QCOMPARE(P.RxLocalidadesSeur.fieldByName("CodigoPostal").asString(), QString("08172"));
        marcar(P, "SANT CUGAT DEL VALLES");
    };
    // The answer has to be queued before the call that uses it. It must equal the button's
    // caption, ampersand included.
    entorno_->mensajes().addAnswers({"&Aceptar"});
    const RutaSEUR R = seur_->BuscarRuta("08172  ", "ES", QString("SANT CUGAT").leftJustified(25),
                                         "D", 2, 1, expedicion4_);
    QCOMPARE(R.Delegacion, QString("8"));
    QCOMPARE(R.Plataforma, QString("3"));
    QCOMPARE(R.LineaTransporte, QString("1"));
    QCOMPARE(R.Localidad, QString("SANT CUGAT DEL VALLES"));
    QVERIFY(!seur_->CancelarProceso);
    // The town found by "SANT CUGAT" replaces it in the consignment, and the postal-code database,
    // emptied of 08172 by init, gains one row for it.
    QCOMPARE(localidadExpedicion(expedicion4_), QString("SANT CUGAT DEL VALLES"));
    QCOMPARE(codigosPostales("08172"), QStringList{"08172|SANT CUGAT DEL VALLES|BARCELONA|ES"});
}

void TestDestinosSEUR::cancelarDejaLaRutaVacia() {
    conectar(false);
    // The trailing blank is part of the caption; the answer has to match it.
    entorno_->mensajes().addAnswers({"&Cancelar "});
    const RutaSEUR R = seur_->BuscarRuta("08172  ", "ES", "SANT CUGAT", "D", 2, 1, expedicion4_);
    QVERIFY(R.Delegacion.isEmpty());
    QVERIFY(R.Plataforma.isEmpty());
    // An empty route alone does not say why it is empty. This flag tells the caller that the user
    // cancelled.
    QVERIFY(seur_->CancelarProceso);
    QCOMPARE(localidadExpedicion(expedicion4_), QString("SANT CUGAT"));
}

void TestDestinosSEUR::sinConexion() {
    // Closes the connection all tests share. Those that need it open it again through conectar.
    DatosComunes->ADOConnection.close();
    QString d, p, carga, linea, nombre;
    seur_->BuscarCodigoPlazaDestino("08019  ", "ES", "BARCELONA", "D", 2, 1, expedicion4_, d, p,
                                    carga, linea, nombre);
    QVERIFY(d.isEmpty());
    QVERIFY(p.isEmpty());
    // The full record and not just the new messages, so only the last entry is looked at.
    const auto& r = entorno_->mensajes().recorded();
    QVERIFY(!r.isEmpty());
    QCOMPARE(r.last().caption, QString("Error: "));
    QVERIFY2(r.last().text.contains("SEUR"), qPrintable(r.last().text));
}

void TestDestinosSEUR::cargaAlConectar() {
    // a new connection reads the new file's rows
    conectar(false);
    QCOMPARE(seur_->Destinos().FilasCodigosPostales(), 8);
    QTemporaryDir otra;
    fixtures::createSeurDestinationsFile(otra.path(), true, 5);
    DatosComunes->ConectarBDSeur(otra.path());
    // The new file is made with 5 extra rows: 8 + 5 = 13. Still seeing 8 would mean the rows of
    // the previous file were kept. The folder goes away when the test returns, so a later lookup
    // needs a new connection first.
    QCOMPARE(seur_->Destinos().FilasCodigosPostales(), 13);
}

void TestDestinosSEUR::selectorEnPantalla() {
    conectar(false);
    TFormVentanaBuscarLocalidadesSeur P;
    // The consignment and the side, "D" here, are set before the search is shown and the list
    // loaded.
    P.IdAlbaranVenta_Aux = expedicion4_;
    P.Origen_Destino = "D";
    P.MostrarBusqueda("08172  ", "SANT CUGAT");
    P.CargarRxLocalidades("08172  ", "ES");
    P.show();
    QVERIFY(QTest::qWaitForWindowExposed(&P));
    // Focus is expected only if the window became active, which an offscreen platform may not
    // grant; the second condition accepts that case.
    QTRY_VERIFY(P.BitBtnAceptar->hasFocus() || !P.isActiveWindow());
    QVERIFY(P.PanelSeleccion->isVisible());
    QVERIFY(!P.PanelInformacion->isVisible());
    QCOMPARE(P.LabelLocalidad->text(), QString("SANT CUGAT"));
    // Ticked and disabled together: the user cannot opt out of the postal-code update.
    QVERIFY(!P.CheckBoxBDCodigosPostales->isEnabled());
    QVERIFY(P.CheckBoxBDCodigosPostales->isChecked());
    // One click ticks the boxes for the customer record and the delivery address; the second click
    // clears them again.
    P.CheckBoxModificarTodo->click();
    QVERIFY(P.CheckBoxFichaCliente->isChecked());
    QVERIFY(P.CheckBoxDireccionEnvio->isChecked());
    P.CheckBoxModificarTodo->click();
    QVERIFY(!P.CheckBoxFichaCliente->isChecked());
    // save returns false if the folder does not exist. The result is ignored, so the picture does
    // not affect the test.
    P.grab().save("/tmp/h22/selector_localidades.png");
    // no tick: the message, and the window stays
    P.BitBtnAceptar->click();
    QCOMPARE(entorno_->mensajesNuevos(), QStringList{"Seleccione un Localidad o Pulse Cancelar"});
    QVERIFY(P.isVisible());
    marcar(P, "SANT CUGAT DEL VALLES");
    P.BitBtnAceptar->click();
    QVERIFY(!P.isVisible());
    QCOMPARE(P.result(), 1);
    QCOMPARE(P.NuevaLocalidad, QString("SANT CUGAT DEL VALLES"));
    QVERIFY(!P.CancelarProceso);
}

void TestDestinosSEUR::selectorEscribeLocalidad_data() {
    QTest::addColumn<bool>("entero");
    QTest::newRow("text") << false;
    QTest::newRow("integer") << true;
}

void TestDestinosSEUR::selectorEscribeLocalidad() {
    QFETCH(bool, entero);
    conectar(entero);
    // client 1 and its Sant Cugat address stand under 08172 with the old town; its other
    // address, and another client's record of that code with another town, must stay
    entorno_->ejecutar(
        "UPDATE CLIENTES SET CODIGOPOSTAL = '08172', LOCALIDAD = 'SANT CUGAT' "
        "WHERE IDCLIENTES = 1");
    entorno_->ejecutar(
        "UPDATE CLIENTES SET CODIGOPOSTAL = '08172', LOCALIDAD = 'RUBI' "
        "WHERE IDCLIENTES = 2");
    // Address 1 now has the same code and old town as the consignment, yet below it must keep
    // 'SANT CUGAT' while address 2 gets the new town. Matching code and town is therefore not
    // enough to have an address rewritten.
    entorno_->ejecutar(
        "UPDATE DIRECCIONESENVIO SET CODIGOPOSTAL = '08172', "
        "LOCALIDAD = 'SANT CUGAT' WHERE IDDIRECCIONESENVIO = 1");
    entorno_->ejecutar(
        "UPDATE DIRECCIONESENVIO SET LOCALIDAD = 'SANT CUGAT' "
        "WHERE IDDIRECCIONESENVIO = 2");
    TFormVentanaBuscarLocalidadesSeur P;
    P.IdAlbaranVenta_Aux = expedicion4_;
    P.Origen_Destino = "D";
    P.MostrarBusqueda("08172  ", "SANT CUGAT");
    P.CargarRxLocalidades("08172  ", "ES");
    P.CheckBoxModificarTodo->click();
    marcar(P, "SANT CUGAT DEL VALLES");
    // Calls the handler directly, without showing the form; true means the choice was accepted and
    // written.
    QVERIFY(P.BitBtnAceptarClick());
    QCOMPARE(localidadExpedicion(expedicion4_), QString("SANT CUGAT DEL VALLES"));
    QCOMPARE(codigosPostales("08172"), QStringList{"08172|SANT CUGAT DEL VALLES|BARCELONA|ES"});
    QCOMPARE(entorno_->filas("SELECT IDDIRECCIONESENVIO || ' ' || LOCALIDAD FROM DIRECCIONESENVIO "
                             "WHERE CLIENTE = 1 ORDER BY 1"),
             (QStringList{"1 SANT CUGAT", "2 SANT CUGAT DEL VALLES"}));
    QCOMPARE(entorno_->filas("SELECT IDCLIENTES || ' ' || LOCALIDAD FROM CLIENTES "
                             "WHERE IDCLIENTES IN (1, 2) ORDER BY 1"),
             (QStringList{"1 SANT CUGAT DEL VALLES", "2 RUBI"}));
    // a second choice of the same town adds no second postal-code row
    QVERIFY(P.BitBtnAceptarClick());
    QCOMPARE(codigosPostales("08172").size(), 1);
}

void TestDestinosSEUR::selectorRemitenteSoloCancela() {
    conectar(false);
    TFormVentanaBuscarLocalidadesSeur P;
    P.IdAlbaranVenta_Aux = expedicion4_;
    // "O" is the sender's side. Here the picker offers no choice: the list is disabled, the accept
    // button hidden and the information panel shown in place of the selection.
    P.Origen_Destino = "O";
    P.MostrarBusqueda("28021  ", "MADRIZ");
    P.CargarRxLocalidades("28021  ", "ES");
    // Checked before the form is shown, so the single answer is already settled once the search
    // has been loaded.
    QCOMPARE(P.Respuestas(), QStringList{"&Cancelar "});
    P.show();
    QVERIFY(QTest::qWaitForWindowExposed(&P));
    QTRY_VERIFY(P.PanelInformacion->isVisible());
    QVERIFY(!P.PanelSeleccion->isVisible());
    QVERIFY(!P.vdDBGridLocalidades->isEnabled());
    QVERIFY(!P.BitBtnAceptar->isVisible());
    const QStringList m = entorno_->mensajesNuevos();
    QCOMPARE(m.size(), 1);
    QVERIFY(m[0].contains("En la base de datos de SEUR no existe esa localidad."));
    P.grab().save("/tmp/h22/selector_remitente.png");
    P.BitBtnSalir->click();
    QVERIFY(P.CancelarProceso);
    // The same result as after accepting, so result() cannot tell the two apart; CancelarProceso
    // does.
    QCOMPARE(P.result(), 1);
    // the sender's lookup through the scripted service: only "&Cancelar " answers it
    entorno_->mensajes().addAnswers({"&Cancelar "});
    const RutaSEUR R = seur_->BuscarRuta("28021  ", "ES", "MADRIZ", "O", 2, 1, expedicion4_);
    QVERIFY(!R.Resuelta());
    // The consignment's town belongs to the recipient, so a failed search for the sender must
    // leave it alone.
    QCOMPARE(localidadExpedicion(expedicion4_), QString("SANT CUGAT"));
}

// The picker tests show real widgets, so a full application object is needed, unlike in a test
// that only handles data.
QTEST_MAIN(TestDestinosSEUR)
#include "tst_destinosseur.moc"
