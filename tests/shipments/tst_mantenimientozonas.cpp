// The zones and tariffs maintenance on a database with the module's schema and the sample
// rows: the data module's zone events (template, pending and new origins, the origin going with
// its last zone), the band and destination rules, the province of a typed postal code, the copy
// of a zone's bands, and the window offscreen with its dialogs driven as a user would.
#include "components/busqueda/tvddbeditlookup.h"
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/bordefijo.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdradiogroup.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "fixtures/hostdatabase.h"
#include "platform/data/memorydataset.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"
#include "shell/rutinas.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormAltaNuevaZona.h"
#include "shipments/TFormDuplicarTarifas.h"
#include "shipments/TFormFacturacion.h"
#include "shipments/TFormMantenimientoZonas.h"
#include "shipments/TFormVentanaOtrosSuplementos.h"
#include "shipments/zonas.h"
#include "support/alcance.h"
#include "support/esquema.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using testsupport::EjecutarSql;

namespace {

// The host's main window: takes one connection and answers "1" to its line.
class AnfitrionFalso {
public:
    // Starts the server thread and then blocks on the semaphore until that thread has tried to
    // listen. When the constructor returns, escuchando_ already has its final value, and a client
    // can connect at once without finding the channel missing.
    explicit AnfitrionFalso(const QString& Ruta) : ruta_(Ruta) {
        hilo_.reset(QThread::create([this] { servir(); }));
        hilo_->start();
        listo_.acquire();
    }
    // Destroying a QThread that is still running aborts the program, so the destructor waits for
    // it. The wait ends by itself because each blocking call in servir gives up after 10 seconds.
    ~AnfitrionFalso() { hilo_->wait(); }
    bool escuchando() const { return escuchando_; }
    // Waits for the thread before reading, since recibido_ is written there without a lock. Called
    // too early it simply blocks until the exchange is over, for at most 20 seconds.
    QByteArray recibido() {
        hilo_->wait(20000);
        return recibido_;
    }

private:
    // Runs whole in hilo_. The server and its socket are created here because Qt's local sockets
    // belong to the thread that makes them, and the waitFor calls replace the event loop that this
    // thread does not have.
    void servir() {
        QLocalServer Servidor;
        // A socket file left by a run that died would make listen fail on Unix, so the name is
        // cleared first.
        QLocalServer::removeServer(ruta_);
        escuchando_ = Servidor.listen(ruta_);
        // Released whether or not listen succeeded; otherwise a failed listen would leave the
        // constructor blocked for ever. The result has to be stored before this line.
        listo_.release();
        if (!escuchando_ || !Servidor.waitForNewConnection(10000)) return;
        // The socket is a child of Servidor and is deleted with it when the function ends, so it
        // is not deleted here.
        QLocalSocket* s = Servidor.nextPendingConnection();
        while (!recibido_.contains('\n') && s->waitForReadyRead(10000)) recibido_ += s->readAll();
        // The reply goes out once a newline has arrived or a read has timed out, so a client that
        // sends no full line still gets an answer instead of hanging.
        s->write("1\n");
        // Without an event loop nothing flushes the buffer, so the bytes have to be pushed out by
        // this wait.
        s->waitForBytesWritten(10000);
        // Leaving the function destroys the server and the connection, so it stays until the
        // client has hung up. The state is tested first because a client that is already gone
        // would leave nothing to wait for.
        if (s->state() == QLocalSocket::ConnectedState) s->waitForDisconnected(10000);
    }
    QString ruta_;
    QByteArray recibido_;
    bool escuchando_ = false;
    QSemaphore listo_;
    std::unique_ptr<QThread> hilo_;
};

}  // namespace

// Qt Test runs the private slots in the order declared, with init before each one and again before
// each data row; a slot ending in _data supplies the rows of its namesake. One database, one data
// module and one main window serve the whole run, so a test that alters sample rows other than by
// adding zones has to put them back itself. Helpers reach the database through transactions of
// their own, apart from the datasets under test, so their results show what was really stored.
class TestMantenimientoZonas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void nuevaZonaUsaLaPlantilla();
    void nuevaZonaSinNombreNiCodigo_data();
    void nuevaZonaSinNombreNiCodigo();
    void nuevoOrigenOrdenadoYSeleccionado();
    void ultimaZonaSeLlevaElOrigen();
    void borrarOrigenBorraSuZona();
    void reglasDeTramos();
    void reglasDeDestinos();
    void escribirProvincia_data();
    void escribirProvincia();
    void duplicarCopiaCadaTipo();
    void duplicarNoOfreceElOrigen();
    void duplicarFallidoNoCambiaNada();

    void ventanaAbreEnLaFicha();
    void teclasDeDestinos();
    void destinoEnConflictoMuestraLaCoincidencia_data();
    void destinoEnConflictoMuestraLaCoincidencia();
    void etiquetasDeLaAgencia_data();
    void etiquetasDeLaAgencia();
    void selectorYPestanasALaPar();
    void altaNuevaZonaCancelarNoGraba();
    void zonaDeLaVentanaTarifica();
    void nuevaZonaQuedaElegida_data();
    void nuevaZonaQuedaElegida();
    void altaNuevaZonaDeTamanoFijo();
    void destinoYTramoTecleadosEnLasRejillas();
    void sinZonaGrabadaNoHayDestinos();
    void duplicarDesdeLaVentana();
    void otrosSuplementos();
    void navegadorActuaSobreLaZona();
    void borradosPreguntan();
    void fichaSinAnfitrion();
    void fichaConAnfitrion();
    void accionYModoAbrenLaVentana();
    void ventanaRestauradaDejaVerTodosLosControles();
    void destinoTecleadoAlCambiarDeVentana_data();
    void destinoTecleadoAlCambiarDeVentana();

private:
    void ejecutar(const QString& sql);
    QVariant valor(const QString& sql);
    QStringList filas(const QString& sql);
    QStringList mensajesNuevos();
    int nuevaZona(int Agencia, const QString& Nombre, const QString& Codigo);

    // Temporary folder that holds the program's settings file during the run; it is removed with
    // this object.
    QTemporaryDir carpeta_;
    // Records each message shown and answers dialogs from a queue of button texts. The global
    // message pointer refers to it without owning it, so it has to outlive the windows.
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    // Index of the first recorded message that mensajesNuevos has not handed out yet.
    int vistos_ = 0;
    int zonaZ1_ = 0;        // agency 5's zone of the sample rows
    QString zonasMuestra_;  // the sample rows' zones, which every test starts from
};

// Commits at once, so the data module and the helpers see the change as soon as they next read. A
// dataset that is already open keeps its old rows until it is reopened.
void TestMantenimientoZonas::ejecutar(const QString& sql) {
    db::Transaction t(host_->database());
    EjecutarSql(t, sql);
    t.commit();
}

// Commits even though it mostly reads, because nuevaZona passes an INSERT with RETURNING through
// here and that row has to stay.
QVariant TestMantenimientoZonas::valor(const QString& sql) {
    db::Transaction t(host_->database());
    const QVariant v = testsupport::Valor(t, sql);
    t.commit();
    return v;
}

QStringList TestMantenimientoZonas::filas(const QString& sql) {
    db::Transaction t(host_->database());
    const QStringList v = testsupport::Filas(t, sql);
    t.commit();
    return v;
}

// Returns the messages recorded since the last call as "caption: text" and marks them as seen.
// With 3 recorded and vistos_ at 1 it returns the last two and sets vistos_ to 3. Tests also call
// it and drop the result, to forget earlier messages before the step they check.
QStringList TestMantenimientoZonas::mensajesNuevos() {
    QStringList textos;
    const QList<ui::Message>& todos = mensajes_->recorded();
    for (int i = vistos_; i < todos.size(); ++i)
        textos << todos[i].caption + QStringLiteral(": ") + todos[i].text;
    vistos_ = int(todos.size());
    return textos;
}

// Stores a zone directly, without the data module's events, and returns its id. Its origin is
// always postal code 28021 in company group 1, so for agency 5 it joins the sample zone's origin.
// Datasets opened before the call do not show it until they are reopened. The texts are placed
// inside quotes as they are, so they must not contain an apostrophe.
int TestMantenimientoZonas::nuevaZona(int Agencia, const QString& Nombre, const QString& Codigo) {
    return valor(QStringLiteral("INSERT INTO ZONAS_AGENCIAS (AGENCIA, NOMBREZONA, CODIGOZONA, "
                                "CPOSTAL, LOCALIDAD, PRECIOKG, GRUPOEMPRESAS) VALUES (%1, '%2', "
                                "'%3', '28021', 'MADRID', 0, 1) RETURNING IDZONAS")
                     .arg(Agencia)
                     .arg(Nombre, Codigo))
        .toInt();
}

// Builds the shared objects in order of dependence: settings folder, message service, database,
// data modules, main window. Extra rows are added before the data modules exist, so these start
// from the finished data.
void TestMantenimientoZonas::initTestCase() {
    QVERIFY(carpeta_.isValid());
    // Set before the data module and main window are created. The host window tests later write
    // Ruvalo.ini into this same folder.
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    // Echo is a setting of the recording service; messages are kept in its list for mensajesNuevos
    // either way.
    mensajes_->setEcho(true);
    ui::setMessages(mensajes_.get());
    fixtures::HostDatabaseOptions opciones = testsupport::OpcionesConEsquema(true);
    // The postal-code database is a separate one. The destination keys look up localities in it,
    // and the check at the end of this method stops the run early if it is not attached.
    opciones.withPostalCodes = true;
    host_ = std::make_unique<fixtures::HostDatabase>(opciones);
    // a second warehouse of the group, elsewhere
    ejecutar(
        "INSERT INTO ALMACENES (IDALMACENES, CODIGO, NOMBRE, GRUPOEMPRESAS, CODIGOPOSTAL, "
        "LOCALIDAD, PROVINCIA) VALUES (3, 'B01', 'Almacén Barcelona', 1, '08001', "
        "'BARCELONA', 'BARCELONA')");
    // Warehouse 4 has no postal code, so it cannot be an origin; nuevaZonaUsaLaPlantilla offers a
    // row with the same id and code and expects it to be refused.
    ejecutar(
        "INSERT INTO ALMACENES (IDALMACENES, CODIGO, NOMBRE, GRUPOEMPRESAS) "
        "VALUES (4, 'S01', 'Almacén sin código', 1)");
    // Gives one pallet band a fixed amount, so the copy test can tell that the column is copied:
    // it expects this band as "1/2/55/4", that is kind 1, weight 2, price 55 and fixed amount 4.
    ejecutar("UPDATE TARIFAS_AGENCIAS SET FIJOPORTRAMO = 4 WHERE PALETS = 1 AND PESO = 2");
    // Agency 5 has a single zone in the sample rows, so the query needs no order to give a
    // definite id.
    zonaZ1_ = valor("SELECT IDZONAS FROM ZONAS_AGENCIAS WHERE AGENCIA = 5").toInt();
    // Kept as a comma-separated list of ids, ready to go inside the NOT IN of init.
    zonasMuestra_ = filas("SELECT IDZONAS FROM ZONAS_AGENCIAS").join(u',');
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "A01"});
    // A missing postal-code database would otherwise show up much later as empty localities in
    // teclasDeDestinos.
    QVERIFY(datos_->BaseDatosCodigosPostales.attached());
    RegistrarMantenimientoZonas();
}

// Tears down in the reverse order of construction, because the window uses the data modules and
// these use the database. Deleting the zones window is harmless when its test has closed it
// already, since the guarded pointer is then null.
void TestMantenimientoZonas::cleanupTestCase() {
    delete FormMantenimientoZonas.data();
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    // The global pointer is cleared while mensajes_ is still alive, so it never points at a
    // destroyed service.
    ui::setMessages(nullptr);
}

void TestMantenimientoZonas::init() {
    // what a test before left behind goes, so each starts from the sample rows
    ejecutar(
        QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS NOT IN (%1)").arg(zonasMuestra_));
    // An answer left in the queue would be taken by the first dialog of this test, and the failure
    // would appear far from its cause. This check ties it to the test that has just ended.
    QVERIFY(mensajes_->remainingAnswers().isEmpty());
    mensajesNuevos();
    // Kind 0 is weight, 1 pallets and 2 tonnes. The value is shared by the windows and the data
    // module, so a test that ended on another kind would change the bands the next one sees.
    datos_->TipoTarifaZona = 0;
    // Reloads the origins and stands on agency 5 with warehouse 1, which also brings up that
    // origin's zones. It comes after the delete so that no zone of an earlier test is listed.
    datos_->PrepararMantenimientoZonas(5, 1);
}

// An insert copies the selected origin into the template and waits as a pending origin row.
void TestMantenimientoZonas::nuevaZonaUsaLaPlantilla() {
    // The origin's fields are noted in the order of CamposPlantillaZona, which is also the order
    // of PlantillaNuevaZona, so the two can be compared by index after the insert.
    TDatos& d = *datos_;
    QCOMPARE(d.RxZonas.fieldByName("AGENCIA").asInteger(), 5);
    const int origenes = d.RxZonas.recordCount();
    QVariantList origen;
    for (const QString& c : TDatos::CamposPlantillaZona())
        origen << d.RxZonas.fieldByName(c).value();
    // Inserting in the zones dataset is enough: its insert event also puts the origins dataset
    // into insert, which is why that one then has one row more and is in state Insert.
    d.tZonas.insert();
    QCOMPARE(d.RxZonas.state(), data::State::Insert);
    QCOMPARE(d.RxZonas.recordCount(), origenes + 1);
    // Compares entries 1 to 11. Entry 12, the threshold for changing to tonnes, is compared by
    // nuevaZonaSinNombreNiCodigo against the zone once it is stored.
    for (int i = 1; i < 12; ++i) QCOMPARE(d.PlantillaNuevaZona[i], origen[i]);
    QCOMPARE(d.RxZonas.fieldByName("CODIGOAGENCIA").asString(), QString("PRO"));
    // a warehouse without postal code is refused with the notice
    data::MemoryDataSet sinCodigo;
    DefinirCampos(sinCodigo, "CODIGO:S4,NOMBRE:S35,CODIGOPOSTAL:S10,IDALMACENES:I");
    sinCodigo.open();
    sinCodigo.appendRecord({"S01", "Almacén sin código", QVariant(), 4});
    QVERIFY(!AplicarAlmacenZona(sinCodigo));
    QCOMPARE(mensajesNuevos(),
             QStringList{"Aviso: El Almacén seleccionado no tiene código postal.\r\n\r\nDebe "
                         "introducir ese dato en la ficha del almacén, \r\ncon el programa "
                         "KestrelSQL"});
    // The refusal has to leave the pending origin as it was: still warehouse A01, and in the zone
    // still postal code 28021.
    QCOMPARE(d.RxZonas.fieldByName("CODIGOALMACEN").asString(), QString("A01"));
    QCOMPARE(d.tZonas.fieldByName("AGENCIA").asInteger(), 5);
    QCOMPARE(d.tZonas.fieldByName("CPOSTAL").asString(), QString("28021"));
    // Cancelling the zone also takes away the pending origin, and the cursor returns to the agency
    // that was selected before the insert.
    d.tZonas.cancel();
    QCOMPARE(d.RxZonas.state(), data::State::Browse);
    QCOMPARE(d.RxZonas.recordCount(), origenes);
    QCOMPARE(d.RxZonas.fieldByName("AGENCIA").asInteger(), 5);
}

// A name or a code alone is enough for a zone to be stored. With neither, the row is dropped.
void TestMantenimientoZonas::nuevaZonaSinNombreNiCodigo_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<bool>("grabada");
    QTest::newRow("ninguno") << ""
                             << "" << false;
    QTest::newRow("nombre") << "CANARIAS"
                            << "" << true;
    QTest::newRow("codigo") << ""
                            << "K9" << true;
}

void TestMantenimientoZonas::nuevaZonaSinNombreNiCodigo() {
    QFETCH(QString, nombre);
    QFETCH(QString, codigo);
    QFETCH(bool, grabada);
    TDatos& d = *datos_;
    const int antes = valor("SELECT COUNT(*) FROM ZONAS_AGENCIAS").toInt();
    const int origenes = d.RxZonas.recordCount();
    d.tZonas.insert();
    if (!nombre.isEmpty()) d.tZonas.fieldByName("NOMBREZONA").setValue(nombre);
    if (!codigo.isEmpty()) d.tZonas.fieldByName("CODIGOZONA").setValue(codigo);
    // With no name and no code the post does not fail: editing ends, no message appears and
    // nothing is written. The checks that follow are therefore the same for the three rows, except
    // for the number of stored zones.
    d.tZonas.post();
    QVERIFY(!d.tZonas.editing());
    QCOMPARE(d.RxZonas.state(), data::State::Browse);
    // The pending origin is gone after the post, and a stored zone adds none either, because its
    // agency and postal code match an origin already listed.
    QCOMPARE(d.RxZonas.recordCount(), origenes);
    QCOMPARE(valor("SELECT COUNT(*) FROM ZONAS_AGENCIAS").toInt(), antes + (grabada ? 1 : 0));
    QVERIFY(mensajesNuevos().isEmpty());
    if (!grabada) return;
    // reopened and the new zone selected
    QCOMPARE(d.tZonas.fieldByName("NOMBREZONA").asString(), nombre);
    QCOMPARE(d.tZonas.fieldByName("AGENCIA").asInteger(), 5);
    // The threshold is not typed by the test, so finding it in the stored zone shows that it came
    // from the template.
    QCOMPARE(d.tZonas.fieldByName("CAMBIO_A_TONELADA_DESDE_KG").asFloat(),
             d.PlantillaNuevaZona[12].toDouble());
    QCOMPARE(d.IdAgencia, 5);
    QCOMPARE(d.CodPostal, QString("28021"));
    // Takes the id from the dataset, which by now stands on the new zone after being reopened.
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1")
                 .arg(d.tZonas.fieldByName("IDZONAS").asInteger()));
}

// Another agency and warehouse chosen for the new zone: its origin joins the list in code
// order and is selected; the agency's threshold and pallet flag come along.
void TestMantenimientoZonas::nuevoOrigenOrdenadoYSeleccionado() {
    // Agency and warehouse are applied in two separate steps between insert and post, as when each
    // lookup of the dialog returns a row.
    TDatos& d = *datos_;
    // The agency's own row and the memory row below carry the same 800 and 1, so it makes no
    // difference which of them the list is reloaded from. These values stay in the table for the
    // rest of the run.
    ejecutar(
        "UPDATE AGENCIASTRANSPORTE SET CAMBIO_A_TONELADA_DESDE_KG = 800, "
        "TARIFAPRECIOS_POR_PALET_SN = 1 WHERE IDAGENCIASTRANSPORTE = 2");
    const int origenes = d.RxZonas.recordCount();
    d.tZonas.insert();
    data::MemoryDataSet agencia;
    DefinirCampos(agencia,
                  "CODIGO:S4,NOMBRE:S35,IDAGENCIASTRANSPORTE:I,"
                  "CAMBIO_A_TONELADA_DESDE_KG:F,TARIFAPRECIOS_POR_PALET_SN:H");
    agencia.open();
    agencia.appendRecord({"CEX", "CORREOS EXPRESS", 2, 800.0, 1});
    // Writes the agency's name into the pending origin, its threshold into the new zone and its
    // pallet flag into TarifaPorPalet, as the checks after both calls show.
    AplicarAgenciaZona(agencia);
    data::MemoryDataSet almacen;
    DefinirCampos(almacen,
                  "CODIGO:S4,NOMBRE:S35,CODIGOPOSTAL:S10,LOCALIDAD:S35,PROVINCIA:S25,"
                  "IDALMACENES:I");
    almacen.open();
    almacen.appendRecord({"B01", "Almacén Barcelona", "08001", "BARCELONA", "BARCELONA", 3});
    // This warehouse has a postal code, so the call returns true and the zone's CPOSTAL goes from
    // the template's 28021 to 08001.
    QVERIFY(AplicarAlmacenZona(almacen));
    QCOMPARE(d.RxZonas.fieldByName("NOMBREAGENCIA").asString(), QString("CORREOS EXPRESS"));
    QCOMPARE(d.tZonas.fieldByName("CPOSTAL").asString(), QString("08001"));
    QCOMPARE(d.tZonas.fieldByName("CAMBIO_A_TONELADA_DESDE_KG").asFloat(), 800.0);
    QVERIFY(d.TarifaPorPalet);
    d.tZonas.fieldByName("NOMBREZONA").setValue("CATALUÑA");
    d.tZonas.post();

    // Looks in the table itself, so the agency, postal code and threshold are known to have
    // reached the database and not just the dataset.
    QCOMPARE(valor("SELECT COUNT(*) FROM ZONAS_AGENCIAS WHERE AGENCIA = 2 AND CPOSTAL = '08001' "
                   "AND NOMBREZONA = 'CATALUÑA' AND CAMBIO_A_TONELADA_DESDE_KG = 800")
                 .toInt(),
             1);
    // Agency 2 with postal code 08001 was not in the list before, so one origin is added; a zone
    // for a known pair would leave the count unchanged.
    QCOMPARE(d.RxZonas.recordCount(), origenes + 1);
    QCOMPARE(d.RxZonas.fieldByName("AGENCIA").asInteger(), 2);
    QCOMPARE(d.RxZonas.fieldByName("CPOSTAL").asString(), QString("08001"));
    QCOMPARE(d.RxZonas.fieldByName("CODIGOALMACEN").asString(), QString("B01"));
    QCOMPARE(d.RxZonas.fieldByName("CAMBIO_A_TONELADA_DESDE_KG").asFloat(), 800.0);
    // The walk ends past the last row and moves the zones along with it, so the new origin has to
    // be located again before its zones are checked.
    QStringList orden;
    for (d.RxZonas.first(); !d.RxZonas.eof(); d.RxZonas.next())
        orden << d.RxZonas.fieldByName("CODIGOAGENCIA").asString() + u'/' +
                     d.RxZonas.fieldByName("CODIGOALMACEN").asString();
    // Ordered by agency code and not by id: CEX is agency 2 and comes before PRO, which is agency
    // 5. The parentheses keep the commas of the braced list from splitting the macro's arguments.
    QCOMPARE(orden, (QStringList{"CEX/B01", "PRO/A01", "SEU/A01"}));
    // the zones of the new origin are the ones shown
    QVERIFY(LocalizarRegistro(&d.RxZonas, "AGENCIA;CPOSTAL", QVariantList{2, "08001"}));
    QCOMPARE(d.tZonas.recordCount(), 1);
    QCOMPARE(d.tZonas.fieldByName("NOMBREZONA").asString(), QString("CATALUÑA"));
}

void TestMantenimientoZonas::ultimaZonaSeLlevaElOrigen() {
    TDatos& d = *datos_;
    // Agency 3 has no zone in the sample rows, so this one is both the first and the last of its
    // origin.
    const int zona = nuevaZona(3, QStringLiteral("SOLA"), QStringLiteral("S1"));
    // The zone was stored outside the data module, so the list has to be loaded again before the
    // origin appears in it.
    d.PrepararMantenimientoZonas(3, 1);
    const int origenes = d.RxZonas.recordCount();
    QCOMPARE(d.RxZonas.fieldByName("AGENCIA").asInteger(), 3);
    QCOMPARE(d.tZonas.recordCount(), 1);
    // Removing the zone is the single action here. The origin disappears as a consequence, since
    // an origin is listed for the zones that share its agency and postal code.
    d.tZonas.remove();
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(zona))
            .toInt(),
        0);
    QCOMPARE(d.RxZonas.recordCount(), origenes - 1);
    QVERIFY(!LocalizarRegistro(&d.RxZonas, "AGENCIA;CPOSTAL", QVariantList{3, "28021"}));
    // a zone deleted while others remain keeps the origin
    d.PrepararMantenimientoZonas(5, 1);
    // Agency 5 now has two zones under one origin, so deleting this one leaves the sample zone and
    // the origin must stay.
    const int segunda = nuevaZona(5, QStringLiteral("OTRA"), QStringLiteral("Z2"));
    AbrirConsultaAgencia(5, "28021", &d.tZonas);
    QVERIFY(LocalizarRegistro(&d.tZonas, "IDZONAS", segunda));
    const int antes = d.RxZonas.recordCount();
    d.tZonas.remove();
    QCOMPARE(d.RxZonas.recordCount(), antes);
    QCOMPARE(d.RxZonas.fieldByName("AGENCIA").asInteger(), 5);
}

void TestMantenimientoZonas::borrarOrigenBorraSuZona() {
    TDatos& d = *datos_;
    // The reverse of the previous test: here the origin row is removed, and the stored zone behind
    // it has to go as well.
    const int zona = nuevaZona(4, QStringLiteral("ORIGEN"), QStringLiteral("O1"));
    d.PrepararMantenimientoZonas(4, 1);
    const int origenes = d.RxZonas.recordCount();
    QCOMPARE(d.tZonas.fieldByName("IDZONAS").asInteger(), zona);
    // The remove is made on the origins dataset; the query that follows shows that it reached the
    // zones table.
    d.RxZonas.remove();
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(zona))
            .toInt(),
        0);
    QCOMPARE(d.RxZonas.recordCount(), origenes - 1);
}

void TestMantenimientoZonas::reglasDeTramos() {
    TDatos& d = *datos_;
    const int zona = nuevaZona(5, QStringLiteral("TRAMOS"), QStringLiteral("T1"));
    AbrirConsultaAgencia(5, "28021", &d.tZonas);
    QVERIFY(LocalizarRegistro(&d.tZonas, "IDZONAS", zona));
    // The kind is set in the data module and passed again when the bands are opened. New bands
    // take it from there, which is why the insert below already carries PALETS 1.
    d.TipoTarifaZona = 1;
    // Opens the bands of the new zone, which has none, so the later isEmpty check speaks of this
    // test's rows alone.
    AbrirTarifasZona(zona, &d.tTarifasPrecios, 1);
    // 0 kg at 0: dropped without a word
    d.tTarifasPrecios.insert();
    QCOMPARE(d.tTarifasPrecios.fieldByName("ZONA").asInteger(), zona);
    QCOMPARE(d.tTarifasPrecios.fieldByName("PALETS").asInteger(), 1);
    // The new band has weight 0 and price 0, which means nobody filled it in. The post ends the
    // edit and leaves no row, instead of storing an empty band or raising an error.
    d.tTarifasPrecios.post();
    QVERIFY(!d.tTarifasPrecios.editing());
    QVERIFY(d.tTarifasPrecios.isEmpty());
    // a price alone is kept, of the kind shown
    d.tTarifasPrecios.insert();
    // A weight of 0 is allowed as long as there is a price, so the rule needs both values at 0
    // before it drops the row.
    d.tTarifasPrecios.fieldByName("PRECIO").setValue(3.0);
    d.tTarifasPrecios.post();
    // The text is weight, price and kind, so "0/3/1" is weight 0 at price 3 in the pallet bands.
    QCOMPARE(filas(QStringLiteral("SELECT CAST(PESO AS INTEGER) || '/' || CAST(PRECIO AS INTEGER) "
                                  "|| '/' || PALETS FROM "
                                  "TARIFAS_AGENCIAS WHERE ZONA = %1")
                       .arg(zona)),
             QStringList{"0/3/1"});
    // an edited band brought to 0 at 0 is not written
    d.tTarifasPrecios.edit();
    // The weight is already 0, so this brings the band to 0 at 0. The post then writes nothing,
    // and the stored price is still 3: emptying a band this way does not delete it either.
    d.tTarifasPrecios.fieldByName("PRECIO").setValue(0.0);
    d.tTarifasPrecios.post();
    QCOMPARE(valor(QStringLiteral("SELECT PRECIO FROM TARIFAS_AGENCIAS WHERE ZONA = %1").arg(zona))
                 .toDouble(),
             3.0);
    // re-dispatch bands belong to the zone's agency
    d.tReexpediciones.insert();
    // These rows are tied to the agency and not to the zone, so the insert fills AGENCIA with 5
    // from the current zone.
    QCOMPARE(d.tReexpediciones.fieldByName("AGENCIA").asInteger(), 5);
    // An untouched row is dropped here too, as with the price bands; the next one has a weight and
    // is stored.
    d.tReexpediciones.post();
    QVERIFY(!d.tReexpediciones.editing());
    d.tReexpediciones.insert();
    d.tReexpediciones.fieldByName("PESO").setValue(50.0);
    d.tReexpediciones.post();
    QCOMPARE(
        valor("SELECT COUNT(*) FROM TARIFAS_REEXPEDICION WHERE AGENCIA = 5 AND PESO = 50").toInt(),
        1);
    // Deleting the zone does not remove this row, because it belongs to the agency, and init
    // deletes zones only. It is therefore deleted by hand.
    ejecutar("DELETE FROM TARIFAS_REEXPEDICION WHERE PESO = 50");
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(zona));
}

void TestMantenimientoZonas::reglasDeDestinos() {
    TDatos& d = *datos_;
    const int zona = nuevaZona(5, QStringLiteral("DESTINOS"), QStringLiteral("D1"));
    AbrirConsultaAgencia(5, "28021", &d.tZonas);
    QVERIFY(LocalizarRegistro(&d.tZonas, "IDZONAS", zona));
    AbrirConsultaZona(zona, &d.tDestinos);
    // The insert event supplies the zone, a re-dispatch flag of 0 and Spain as the country, so a
    // clerk needs to type just the place.
    d.tDestinos.insert();
    QCOMPARE(d.tDestinos.fieldByName("ZONA").asInteger(), zona);
    QCOMPARE(d.tDestinos.fieldByName("REEXPEDICION").asInteger(), 0);
    QCOMPARE(d.tDestinos.fieldByName("CODIGOPAIS").asString(), QString("ES"));
    // without a postal code it stays unsaved, being edited
    d.tDestinos.fieldByName("LOCALIDAD").setValue("SIN CODIGO");
    // The post throws because the postal code is missing, and ui::guard turns that into a false
    // result. The row stays in Insert with what was typed, so it can be completed and posted
    // again, as happens next.
    QVERIFY(!ui::guard([&] { d.tDestinos.post(); }));
    QCOMPARE(d.tDestinos.state(), data::State::Insert);
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM DESTINOS WHERE ZONA = %1").arg(zona)).toInt(),
        0);
    d.tDestinos.fieldByName("CPOSTAL").setValue("15001");
    d.tDestinos.post();
    // an edit with no re-dispatch flag gets 0
    d.tDestinos.edit();
    // A cleared flag must not reach the table as null: the post puts 0 back, which the stored text
    // "15001/0/ES" shows in its middle part.
    d.tDestinos.fieldByName("REEXPEDICION").clear();
    d.tDestinos.post();
    QCOMPARE(filas(QStringLiteral("SELECT CPOSTAL || '/' || REEXPEDICION || '/' || CODIGOPAIS "
                                  "FROM DESTINOS WHERE ZONA = %1")
                       .arg(zona)),
             QStringList{"15001/0/ES"});
    // in the window, the server's refusal in the error box "ERROR"
    TFormMantenimientoZonas w;
    // The zone is selected again once the window exists, so that the window's handlers are in
    // place for the error and the destination edited is the one of this test.
    AbrirConsultaAgencia(5, "28021", &d.tZonas);
    QVERIFY(LocalizarRegistro(&d.tZonas, "IDZONAS", zona));
    // The refused post above may have left messages, and the count of one further down has to be
    // about the next error alone.
    mensajesNuevos();
    d.tDestinos.edit();
    // There is no zone with this id, so the server refuses the row through the foreign key
    // FKDESTINOS1, whose name must appear in the message.
    d.tDestinos.fieldByName("ZONA").setValue(999999);
    const bool grabado = ui::guard([&] { d.tDestinos.post(); });
    // Cancelled before any check, because a failing check returns at once and would leave the
    // shared dataset in the middle of an edit.
    d.tDestinos.cancel();
    QVERIFY(!grabado);
    const QStringList vistos = mensajesNuevos();
    QCOMPARE(vistos.size(), 1);
    QVERIFY2(vistos[0].startsWith("ERROR: ") && vistos[0].contains("FKDESTINOS1"),
             qPrintable(vistos.join('\n')));
    QCOMPARE(mensajes_->recorded().last().kind, ui::MessageKind::Error);
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(zona));
}

// The province comes from the first two digits of a five-digit Spanish code. An empty answer in a
// row means that no question is expected.
void TestMantenimientoZonas::escribirProvincia_data() {
    QTest::addColumn<QString>("pais");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<QString>("cpostal");
    QTest::addColumn<QString>("provincia");
    QTest::newRow("08001") << "ES"
                           << "08001"
                           << ""
                           << "08001"
                           << "BARCELONA";
    // Four digits suggest a lost leading zero, so 08001 is proposed. On "Sí" the code is rewritten
    // and the province is taken from 08.
    QTest::newRow("8001 sí") << "ES"
                             << "8001"
                             << "Sí"
                             << "08001"
                             << "BARCELONA";
    // On "No" the code stays as typed, and with four digits there is no province to derive, so the
    // field is emptied.
    QTest::newRow("8001 no") << "ES"
                             << "8001"
                             << "No"
                             << "8001"
                             << "";
    QTest::newRow("15001") << "ES"
                           << "15001"
                           << ""
                           << "15001"
                           << "CORUÑA";
    QTest::newRow("52001") << "ES"
                           << "52001"
                           << ""
                           << "52001"
                           << "MELILLA";
    // Provinces run from 01 to 52, so 53 has none. The field is emptied, and with five digits
    // nothing is asked.
    QTest::newRow("53000") << "ES"
                           << "53000"
                           << ""
                           << "53000"
                           << "";
    // The lower edge of the same range: 00 is no province either.
    QTest::newRow("00100") << "ES"
                           << "00100"
                           << ""
                           << "00100"
                           << "";
    // For another country the code is not interpreted at all, so the province keeps the text it
    // had.
    QTest::newRow("FR") << "FR"
                        << "75001"
                        << ""
                        << "75001"
                        << "SIN TOCAR";
}

void TestMantenimientoZonas::escribirProvincia() {
    QFETCH(QString, pais);
    QFETCH(QString, tecleado);
    QFETCH(QString, respuesta);
    QFETCH(QString, cpostal);
    QFETCH(QString, provincia);
    TDatos& d = *datos_;
    AbrirConsultaZona(zonaZ1_, &d.tDestinos);
    d.tDestinos.insert();
    d.tDestinos.fieldByName("CPOSTAL").setValue(tecleado);
    // A marker text that no lookup would give. It separates "emptied", which leaves an empty
    // field, from "not written", which leaves the marker, as expected for France.
    d.tDestinos.fieldByName("PROVINCIA").setValue("SIN TOCAR");
    if (!respuesta.isEmpty()) mensajes_->addAnswers({respuesta});
    // Works on the dataset in memory: it may correct the postal code and fill or empty the
    // province, but it does not post. The cancel at the end therefore leaves the sample
    // destinations as they were.
    EscribirProvincia(d.tDestinos, pais, tecleado);
    QCOMPARE(d.tDestinos.fieldByName("CPOSTAL").asString(), cpostal);
    QCOMPARE(d.tDestinos.fieldByName("PROVINCIA").asString(), provincia);
    const QStringList vistos = mensajesNuevos();
    if (respuesta.isEmpty())
        QVERIFY(vistos.isEmpty());
    else
        QCOMPARE(vistos, QStringList{"Confirmar código postal: ¿El código postal correcto es: 0" +
                                     tecleado + "?"});
    d.tDestinos.cancel();
}

// Every kind with its kind and fixed amount; the target's old bands gone; one commit.
void TestMantenimientoZonas::duplicarCopiaCadaTipo() {
    const int destino = nuevaZona(5, QStringLiteral("COPIA"), QStringLiteral("C1"));
    // An old band of the target, with weight 99, that the copy has to remove. If it were left, the
    // comparison with the source's bands would find seven rows instead of six.
    ejecutar(QStringLiteral("INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, "
                            "PALETS) VALUES (GEN_ID(GENIDTARIFAS_AGENCIAS, 1), %1, 99, 99, 0)")
                 .arg(destino));
    // COALESCE turns a missing fixed amount into -1, because joining a null to a text gives null
    // for the whole line and the band could not be compared.
    const QString bandas = QStringLiteral(
        "SELECT PALETS || '/' || CAST(PESO AS INTEGER) || '/' || CAST(PRECIO AS INTEGER) || '/' || "
        "CAST(COALESCE(FIJOPORTRAMO, -1) AS INTEGER) FROM "
        "TARIFAS_AGENCIAS WHERE ZONA = %1 ORDER BY PALETS, PESO");
    const QStringList origen = filas(bandas.arg(zonaZ1_));
    // Three weight bands, two pallet bands and one tonne band, so each kind has something to copy.
    QCOMPARE(origen.size(), 6);
    QVERIFY(origen.contains("1/2/55/4"));
    datos_->DuplicarTarifasZona(zonaZ1_, destino);
    QCOMPARE(filas(bandas.arg(destino)), origen);
    // The source must come out unchanged, with its six bands neither moved nor removed.
    QCOMPARE(filas(bandas.arg(zonaZ1_)), origen);
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(destino));
}

void TestMantenimientoZonas::duplicarNoOfreceElOrigen() {
    // Apart from the source, this is the only zone of agency 5, so the list of targets should hold
    // it and nothing else.
    const int otra = nuevaZona(5, QStringLiteral("DESTINO"), QStringLiteral("Z9"));
    // The dialog takes its origins from the data module, so the list is loaded again after storing
    // the zone directly.
    datos_->PrepararMantenimientoZonas(5, 1);
    // The dialog is built but not shown. CargarRxDuplicar is called by hand to fill the origins
    // and, with them, the target zones.
    TFormDuplicarTarifas dialogo(zonaZ1_);
    dialogo.CargarRxDuplicar();
    QCOMPARE(dialogo.RxDuplicar.fieldByName("AGENCIA").asInteger(), 5);
    QCOMPARE(dialogo.RxDuplicar.fieldByName("NOMBREALMACEN").asString(),
             datos_->RxZonas.fieldByName("NOMBREALMACEN").asString());
    QStringList ids;
    // Reads the targets by row number without moving the cursor, so the selection in the dialog is
    // not disturbed.
    for (int i = 0; i < dialogo.qZonaDestino.recordCount(); ++i)
        ids << dialogo.qZonaDestino.textAt(i, dialogo.qZonaDestino.fieldByName("IDZONAS"), false);
    QCOMPARE(ids, QStringList{QString::number(otra)});
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(otra));
}

void TestMantenimientoZonas::duplicarFallidoNoCambiaNada() {
    const int destino = nuevaZona(5, QStringLiteral("FALLO"), QStringLiteral("F1"));
    // The target's own band, with weight 77. The copy deletes the target's bands and then fills
    // them again, so this row shows whether the deletion is undone when the filling fails.
    ejecutar(QStringLiteral("INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, "
                            "PALETS) VALUES (GEN_ID(GENIDTARIFAS_AGENCIAS, 1), %1, 77, 7, 0)")
                 .arg(destino));
    // Two separate statements, because the trigger refers to the exception by name and that has to
    // exist first.
    ejecutar("CREATE EXCEPTION EXC_PRUEBA_DUPLICAR 'tramo rechazado'");
    ejecutar(
        QStringLiteral("CREATE TRIGGER TR_PRUEBA_DUPLICAR FOR TARIFAS_AGENCIAS BEFORE INSERT AS "
                       "BEGIN IF (NEW.ZONA = %1 AND NEW.PALETS = 2) THEN EXCEPTION "
                       "EXC_PRUEBA_DUPLICAR; END")
            .arg(destino));
    // The outcome is kept in a flag instead of being checked inside the try, so that the trigger
    // and the exception are dropped before any check can leave the function. Otherwise a failure
    // here would upset later copies.
    bool fallo = false;
    try {
        datos_->DuplicarTarifasZona(zonaZ1_, destino);
    } catch (const db::Error&) {
        fallo = true;
    }
    // The trigger goes first, as the exception cannot be dropped while the trigger still uses it.
    ejecutar("DROP TRIGGER TR_PRUEBA_DUPLICAR");
    ejecutar("DROP EXCEPTION EXC_PRUEBA_DUPLICAR");
    QVERIFY(fallo);
    // One band with weight 77 means that neither the deletion nor any of the inserts was kept.
    QCOMPARE(
        filas(QStringLiteral("SELECT PESO FROM TARIFAS_AGENCIAS WHERE ZONA = %1").arg(destino)),
        QStringList{"77"});
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(destino));
}

// --- the window

void TestMantenimientoZonas::ventanaAbreEnLaFicha() {
    // The window takes its agency from the data module, which init has left on agency 5, so it
    // opens on the sample zone PENINSULA.
    TFormMantenimientoZonas w;
    w.resize(1100, 760);
    w.show();
    QCOMPARE(w.windowTitle(), QString("Transporte:  Zonas y Tarifas"));
    QCOMPARE(w.LabelTituloFicha->text(), QString("Transporte:  Zonas y Tarifas"));
    QCOMPARE(w.PageControl->currentWidget(), w.TabSheetFicha);
    // The mode follows the tab: 2 on the record tab and 1 on the list tab. It must change with
    // each switch, also when the window itself makes the switch.
    QCOMPARE(w.ModoMantenimiento, 2);
    QVERIFY(datos_->qZonas.active());
    QCOMPARE(w.LabelDestinos->text(), QString("Zona PENINSULA"));
    // PENINSULA's five destinations and, as the kind is 0, its three weight bands.
    QCOMPARE(datos_->tDestinos.recordCount(), 5);
    QCOMPARE(datos_->tTarifasPrecios.recordCount(), 3);
    QCOMPARE(w.MenuAnadir->text(), QString("Añadir zona"));
    // The tab captions include spaces on both sides, and these are part of the comparison.
    QCOMPARE(w.PageControlTarifas->tabText(1), QString("  Palets    "));
    // The pictures are for looking at. The result of save is not checked, so a missing folder or a
    // failed write does not fail the test.
    w.grab().save(QDir::temp().filePath("h17z/zonas_ficha.png"));
    // the list tab and back: the list's zone comes to the record tab
    w.PageControl->setCurrentWidget(w.TabSheetLista);
    QCOMPARE(w.ModoMantenimiento, 1);
    QVERIFY(LocalizarRegistro(&datos_->qZonas, "AGENCIA", 1));
    w.grab().save(QDir::temp().filePath("h17z/zonas_lista.png"));
    w.PageControl->setCurrentWidget(w.TabSheetFicha);
    QCOMPARE(w.ModoMantenimiento, 2);
    // Both levels have to follow the list: first the origin of agency 1, then the zones under it.
    QCOMPARE(datos_->RxZonas.fieldByName("AGENCIA").asInteger(), 1);
    QCOMPARE(datos_->tZonas.fieldByName("AGENCIA").asInteger(), 1);
    QCOMPARE(datos_->tDestinos.recordCount(), 5);
    // hidden on the list tab (the container shows another window): back on the record tab
    w.PageControl->setCurrentWidget(w.TabSheetLista);
    // Hiding is what the window sees when the container brings another one forward. It goes back
    // to the record tab by itself, so it will not reappear on a list that may be out of date.
    w.hide();
    QCOMPARE(w.PageControl->currentWidget(), w.TabSheetFicha);
    QCOMPARE(w.ModoMantenimiento, 2);
}

// Enter on the postal code loads its row from the postal-code database without a search
// window; the country column sets the country the lookups search in.
void TestMantenimientoZonas::teclasDeDestinos() {
    // The key handler is called directly with a variable passed by reference. It sets the variable
    // to 0 when it has dealt with the key, and leaves it alone when the grid should handle it.
    TFormMantenimientoZonas w;
    w.show();
    TDatos& d = *datos_;
    TvdDBGrid* g = w.vdDBGridDestinos;
    // the first destination, 08001 BARCELONA, given another code
    d.tDestinos.first();
    d.tDestinos.edit();
    // The field is set in the dataset, as if the code had been typed and its cell left. The
    // handler reads it from the row being edited.
    d.tDestinos.fieldByName("CPOSTAL").setValue("46001");
    QVERIFY(g->setSelectedField("CPOSTAL"));
    int tecla = Qt::Key_Return;
    w.TeclaDestinos(tecla);
    // Enter was used up by the lookup, so the grid must not move on its own; the handler has
    // already placed the selection on LOCALIDAD.
    QCOMPARE(tecla, 0);
    QCOMPARE(d.tDestinos.fieldByName("LOCALIDAD").asString(), QString("VALENCIA"));
    QCOMPARE(d.tDestinos.fieldByName("PROVINCIA").asString(), QString("VALENCIA"));
    QCOMPARE(g->SelectedField()->fieldName(), QString("LOCALIDAD"));
    // a country of the row: both lookups search in it, and Enter goes on to the grid
    d.tDestinos.fieldByName("CODIGOPAIS").setValue("PT");
    QVERIFY(g->setSelectedField("CODIGOPAIS"));
    tecla = Qt::Key_Return;
    w.TeclaDestinos(tecla);
    QCOMPARE(tecla, int(Qt::Key_Return));
    // The country typed in the row becomes the PAIS parameter of the postal-code lookup, so the
    // next search no longer looks in Spain.
    QCOMPARE(w.vdDBEditLookupCPDestino->ParamByName("PAIS").asString(), QString("PT"));
    // a code unknown in that country writes nothing
    d.tDestinos.fieldByName("LOCALIDAD").setValue("LISBOA");
    // 46001 exists for Spain but is not found with PT, so the locality set by hand has to survive
    // the search.
    QVERIFY(g->setSelectedField("CPOSTAL"));
    tecla = Qt::Key_Return;
    w.TeclaDestinos(tecla);
    QCOMPARE(d.tDestinos.fieldByName("LOCALIDAD").asString(), QString("LISBOA"));
    // no country: Spain, and the key goes on
    d.tDestinos.fieldByName("CODIGOPAIS").clear();
    // With the country cleared the lookup falls back to ES and does not use up the key, unlike the
    // first case, where the row still had a country.
    QVERIFY(g->setSelectedField("CPOSTAL"));
    tecla = Qt::Key_Return;
    w.TeclaDestinos(tecla);
    QCOMPARE(tecla, int(Qt::Key_Return));
    QCOMPARE(w.vdDBEditLookupCPDestino->ParamByName("PAIS").asString(), QString("ES"));
    // None of these changes is posted, so the sample destination is still 08001 BARCELONA
    // afterwards.
    d.tDestinos.cancel();
}

void TestMantenimientoZonas::destinoEnConflictoMuestraLaCoincidencia_data() {
    QTest::addColumn<bool>("enCurso");
    QTest::addColumn<QString>("detalle");
    // The other workstation has committed, so the message can name the column that differs from
    // what was read.
    QTest::newRow("cambiado en otro puesto")
        << false
        << "Otro usuario lo ha cambiado.\r---------------------------------------\r"
           "Otro usuario ha cambiado el campo \"LOCALIDAD\" desde que se leyó: no se han "
           "guardado los cambios. Cancele la edición para ver lo que está guardado.";
    // The other workstation has not committed, so the row is locked and there is no new value to
    // report, just that it is in use.
    QTest::newRow("en uso en otro puesto") << true << "Otro usuario lo tiene en uso.\r";
}

// A destination another workstation changed or is writing: the window shows the conflict as
// the program's lock-conflict box, not as its plain "ERROR", and nothing is written.
void TestMantenimientoZonas::destinoEnConflictoMuestraLaCoincidencia() {
    QFETCH(bool, enCurso);
    QFETCH(QString, detalle);
    InstalarTratamientoErrores();
    // The error handlers are global. The guard restores them even when a check returns early, so
    // later tests do not get conflict boxes in place of plain errors.
    const auto manejadores = qScopeGuard([] { ui::resetErrorHandling(); });
    TFormMantenimientoZonas w;
    w.show();
    TDatos& d = *datos_;
    d.tDestinos.first();
    const int id = d.tDestinos.fieldByName("IDDESTINOS").asInteger();
    // Read before the other workstation writes. It is the expected content when that change is
    // rolled back, and the value to restore at the end.
    const QString antes = d.tDestinos.fieldByName("LOCALIDAD").asString();
    {
        // A second transaction with the host's sharing options takes the part of the other
        // workstation. The inner block limits its life, so it has ended before the results are
        // read.
        db::Transaction otroPuesto(host_->database(), db::TransactionOptions::sharedHost());
        EjecutarSql(otroPuesto,
                    QString("UPDATE DESTINOS SET LOCALIDAD = 'OTRO PUESTO' WHERE IDDESTINOS = %1")
                        .arg(id));
        if (!enCurso) otroPuesto.commit();
        // The dataset has not read the row again, so it still holds the old locality. That old
        // value lets the post notice the committed change.
        d.tDestinos.edit();
        d.tDestinos.fieldByName("LOCALIDAD").setValue("ESTE PUESTO");
        QVERIFY(!ui::guard([&] { d.tDestinos.post(); }));
        // Releases the lock once the post has failed. Without it the row would still be held when
        // the test restores it.
        if (enCurso) otroPuesto.rollback();
    }
    // The conflict leaves the row in Edit, so what the clerk typed is not lost until it is
    // cancelled.
    QCOMPARE(d.tDestinos.state(), data::State::Edit);
    d.tDestinos.cancel();
    const QStringList vistos = mensajesNuevos();
    QCOMPARE(vistos.size(), 1);
    // Compares just the beginning, because details that depend on the server may follow the fixed
    // text.
    QVERIFY2(vistos[0].startsWith("Aviso: Aviso\nCoincidencia en el uso del registro.\r" + detalle),
             qPrintable(vistos[0]));
    QCOMPARE(valor(QString("SELECT LOCALIDAD FROM DESTINOS WHERE IDDESTINOS = %1").arg(id))
                 .toString(),
             enCurso ? antes : QString("OTRO PUESTO"));
    // init does not restore destinations, so the locality is written back for the tests that count
    // on it.
    ejecutar(QString("UPDATE DESTINOS SET LOCALIDAD = '%1' WHERE IDDESTINOS = %2").arg(antes).arg(id));
}

// KGSUPERADOS picks one of three texts for weights above the last band, and TARIFA_PRECIO_POR_KILO
// one of two for the meaning of the price.
void TestMantenimientoZonas::etiquetasDeLaAgencia_data() {
    QTest::addColumn<int>("kgSuperados");
    QTest::addColumn<int>("porKilo");
    QTest::addColumn<QString>("superados");
    QTest::addColumn<QString>("tarifa");
    QTest::newRow("0") << 0 << 0 << "Todos los Kg a un mismo precio"
                       << "PRECIO Único por Tramos";
    QTest::newRow("1 por kilo") << 1 << 1 << "Cada Kg superado a un precio"
                                << "El PRECIO es por cada KILO (del tramo)";
    QTest::newRow("2") << 2 << 0 << "No trabaja superada la última tarifa"
                       << "PRECIO Único por Tramos";
}

void TestMantenimientoZonas::etiquetasDeLaAgencia() {
    QFETCH(int, kgSuperados);
    QFETCH(int, porKilo);
    QFETCH(QString, superados);
    QFETCH(QString, tarifa);
    // The agency is changed and committed before the window is built, and RefrescarZonas reads it
    // again so that the labels show these values.
    ejecutar(
        QStringLiteral("UPDATE AGENCIASTRANSPORTE SET KGSUPERADOS = %1, TARIFA_PRECIO_POR_KILO "
                       "= %2 WHERE IDAGENCIASTRANSPORTE = 5")
            .arg(kgSuperados)
            .arg(porKilo));
    TFormMantenimientoZonas w;
    w.show();
    w.RefrescarZonas();
    QCOMPARE(w.LabelAgenciaKgSuperados->text(), superados);
    QCOMPARE(w.LabelTarifaPorKilo->text(), tarifa);
    // Holds in both directions: red with a price per kilo, and any other colour when the price is
    // for the whole band.
    QCOMPARE(w.LabelTarifaPorKilo->palette().color(QPalette::WindowText) == QColor(Qt::red),
             porKilo == 1);
    // The sample agency is put back, as init touches zones only.
    ejecutar(
        "UPDATE AGENCIASTRANSPORTE SET KGSUPERADOS = 0, TARIFA_PRECIO_POR_KILO = 0 "
        "WHERE IDAGENCIASTRANSPORTE = 5");
}

// The radio group and the tabs show one and the same value, so a change in either has to move the
// other and reopen the bands of that kind.
void TestMantenimientoZonas::selectorYPestanasALaPar() {
    TFormMantenimientoZonas w;
    w.show();
    TDatos& d = *datos_;
    QCOMPARE(w.vdDBRadioGroupPaletsBultos->itemIndex(), 0);
    QCOMPARE(w.PageControlTarifas->currentIndex(), 0);
    // From the radio group to the tabs: button 1 gives page 1 and the two pallet bands.
    QTest::mouseClick(w.vdDBRadioGroupPaletsBultos->boton(1), Qt::LeftButton);
    QCOMPARE(w.PageControlTarifas->currentIndex(), 1);
    QCOMPARE(d.tTarifasPrecios.recordCount(), 2);
    QCOMPARE(d.tTarifasPrecios.fieldByName("PALETS").asInteger(), 1);
    // The opposite way, from the tabs to the radio group: page 2 brings button 2 and the single
    // tonne band, with weight 5000.
    w.PageControlTarifas->setCurrentIndex(2);
    QCOMPARE(w.vdDBRadioGroupPaletsBultos->itemIndex(), 2);
    QCOMPARE(d.tTarifasPrecios.recordCount(), 1);
    QCOMPARE(d.tTarifasPrecios.fieldByName("PESO").asFloat(), 5000.0);
    QCOMPARE(d.TipoTarifaZona, 2);
    w.grab().save(QDir::temp().filePath("h17z/zonas_toneladas.png"));
    // a zone without bands of the kind shown: the weight bands
    const int vacia = nuevaZona(5, QStringLiteral("VACIA"), QStringLiteral("V1"));
    w.RefrescarZonas();
    QVERIFY(LocalizarRegistro(&d.tZonas, "IDZONAS", vacia));
    QCOMPARE(w.vdDBRadioGroupPaletsBultos->itemIndex(), 0);
    QCOMPARE(w.PageControlTarifas->currentIndex(), 0);
    QCOMPARE(d.TipoTarifaZona, 0);
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(vacia));
}

// "Cancelar" in the new-zone dialog: neither the zone nor its pending origin is kept.
void TestMantenimientoZonas::altaNuevaZonaCancelarNoGraba() {
    TFormMantenimientoZonas w;
    w.show();
    const int antes = valor("SELECT COUNT(*) FROM ZONAS_AGENCIAS").toInt();
    const int origenes = datos_->RxZonas.recordCount();
    QString titulo;
    // This hook runs with the dialog built, before the scripted answer closes it, and gives the
    // test its turn to fill in fields as a user would.
    w.AlMostrarDialogo = [&](QDialog& dlg) {
        titulo = dlg.windowTitle();
        datos_->tZonas.fieldByName("NOMBREZONA").setValue("NO GUARDAR");
    };
    // The click starts the insert at once and leaves the dialog to a single-shot timer of 100 ms.
    // The test checks the timer, stops it and calls AbrirAltaNuevaZona itself, so that the dialog
    // opens exactly once and at a known point.
    w.BotonZonasAnadir->click();
    QVERIFY(w.TimerAltaZona->isActive());
    QCOMPARE(w.TimerAltaZona->interval(), 100);
    QVERIFY(w.TimerAltaZona->isSingleShot());
    QCOMPARE(datos_->tZonas.state(), data::State::Insert);
    w.TimerAltaZona->stop();
    mensajes_->addAnswers({"Cancelar"});
    w.AbrirAltaNuevaZona();
    QCOMPARE(titulo, QString("Alta Nueva Zona"));
    QVERIFY(!datos_->tZonas.editing());
    // The pending origin has to be cancelled along with the zone, or the list would keep a row
    // with no zone behind it.
    QVERIFY(!datos_->RxZonas.editing());
    QCOMPARE(datos_->RxZonas.recordCount(), origenes);
    QCOMPARE(valor("SELECT COUNT(*) FROM ZONAS_AGENCIAS").toInt(), antes);
    // closed by its frame: the zone waits in the window, which can still save it
    w.BotonZonasAnadir->click();
    // The same hook runs for this second dialog, so the waiting zone again carries the name NO
    // GUARDAR.
    w.TimerAltaZona->stop();
    mensajes_->addAnswers({"Cerrar"});
    w.AbrirAltaNuevaZona();
    // Unlike "Cancelar", closing the frame decides nothing: the row stays in Insert and the
    // window's own confirm button can store it.
    QCOMPARE(datos_->tZonas.state(), data::State::Insert);
    w.BotonZonasConfirmar->click();
    QCOMPARE(valor("SELECT COUNT(*) FROM ZONAS_AGENCIAS WHERE NOMBREZONA = 'NO GUARDAR'").toInt(),
             1);
    ejecutar("DELETE FROM ZONAS_AGENCIAS WHERE NOMBREZONA = 'NO GUARDAR'");
}

// A zone made in the window for another agency prices a shipment without a delivery note.
void TestMantenimientoZonas::zonaDeLaVentanaTarifica() {
    TDatos& d = *datos_;
    // Agency 4 has no zone in the sample rows, yet it is given a row in the origins list, so that
    // its first zone can be made from here.
    d.PrepararMantenimientoZonas(4, 1);
    TFormMantenimientoZonas w;
    w.show();
    QCOMPARE(d.RxZonas.fieldByName("AGENCIA").asInteger(), 4);
    w.AlMostrarDialogo = [&](QDialog&) {
        d.tZonas.fieldByName("NOMBREZONA").setValue("NORESTE");
        d.tZonas.fieldByName("CODIGOZONA").setValue("NE");
    };
    w.BotonZonasAnadir->click();
    w.TimerAltaZona->stop();
    mensajes_->addAnswers({"Aceptar"});
    w.AbrirAltaNuevaZona();
    QCOMPARE(d.tZonas.fieldByName("NOMBREZONA").asString(), QString("NORESTE"));
    // The origin shown must still be agency 4's after the list has been reopened, and not the
    // first one in the list.
    QCOMPARE(d.RxZonas.fieldByName("AGENCIA").asInteger(), 4);
    // the list was reopened with it
    QVERIFY(LocalizarRegistro(&d.qZonas, "NOMBREZONA", "NORESTE"));
    const int zona = d.tZonas.fieldByName("IDZONAS").asInteger();
    // Opens the destinations and bands of the new zone, so the two inserts that follow take its
    // id.
    w.ZonaSeleccionada();
    d.tDestinos.insert();
    d.tDestinos.fieldByName("CPOSTAL").setValue("08019");
    d.tDestinos.fieldByName("LOCALIDAD").setValue("BARCELONA");
    d.tDestinos.post();
    // Weight 10 at price 7.5 is the zone's only band, so the price asked for below can come from
    // nowhere else.
    d.tTarifasPrecios.insert();
    d.tTarifasPrecios.fieldByName("PESO").setValue(10.0);
    d.tTarifasPrecios.fieldByName("PRECIO").setValue(7.5);
    d.tTarifasPrecios.post();
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM ZONAS_AGENCIAS WHERE IDZONAS = %1 AND "
                                  "AGENCIA = 4 AND CPOSTAL = '28021' AND GRUPOEMPRESAS = 1")
                       .arg(zona))
                 .toInt(),
             1);
    // The shipment and the price query share a transaction that is rolled back, so the query sees
    // the auxiliary row but nothing of it remains. The zone and its rows were committed earlier
    // and are visible to it.
    db::Transaction t(host_->database());
    const int expedicion =
        testsupport::Valor(t,
                           "INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CPDESTINO_TRANSPORTE) "
                           "VALUES (1, '08019') RETURNING IDALBARANESVENTA_AUX")
            .toInt();
    const QVariantList fila = testsupport::Fila(
        t, QStringLiteral("SELECT PARPRECIOTARIFA, PARNOMBREZONA, PARCAMBIOAGENCIA, PARNOTRABAJA "
                          "FROM PRCALCULOTRANSPORTENOALBARAN(1, 0, %1, 1, 0, 4, 8, 0)")
               .arg(expedicion));
    // Ended before the checks, so a failing one cannot leave the transaction holding the shipment.
    t.rollback();
    QCOMPARE(fila.value(0).toDouble(), 7.5);
    QCOMPARE(fila.value(1).toString(), QString("NORESTE"));
    QCOMPARE(fila.value(2).toInt(), 0);
    QCOMPARE(fila.value(3).toInt(), 0);
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(zona));
}

void TestMantenimientoZonas::nuevaZonaQuedaElegida_data() {
    QTest::addColumn<QString>("almacen");  // chosen in the dialog; empty: the origin shown
    QTest::addColumn<QString>("localidad");
    QTest::addColumn<QString>("provincia");
    // The template already carries the origin's locality and province, so nothing needs choosing
    // in the dialog.
    QTest::newRow("origen mostrado") << ""
                                     << "MADRID"
                                     << "MADRID";
    // Choosing a warehouse has to replace the locality and province of the template as well as the
    // postal code.
    QTest::newRow("otro almacén") << "B01"
                                  << "BARCELONA"
                                  << "BARCELONA";
}

// "Aceptar" in the new-zone dialog: the new zone is the current one, in the grid too, and the
// list tab shows it with its origin's locality and province.
void TestMantenimientoZonas::nuevaZonaQuedaElegida() {
    QFETCH(QString, almacen);
    QFETCH(QString, localidad);
    QFETCH(QString, provincia);
    TDatos& d = *datos_;
    TFormMantenimientoZonas w;
    w.resize(1100, 760);
    w.show();
    // The grid has to be really on screen, since its current row and the cells it shows are
    // checked later.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(d.tZonas.fieldByName("NOMBREZONA").asString(), QString("PENINSULA"));
    w.AlMostrarDialogo = [&](QDialog& dlg) {
        auto* alta = qobject_cast<TFormAltaNuevaZona*>(&dlg);
        // Inside the lambda a failed check returns from the lambda alone. The test is still marked
        // as failed, but the code after the dialog goes on.
        QVERIFY(alta);
        d.tZonas.fieldByName("NOMBREZONA").setValue("LEVANTE");
        d.tZonas.fieldByName("CODIGOZONA").setValue("Z2");
        // Loads warehouse B01 through the lookup without opening its search window, so the same
        // events run as when a user picks it.
        if (!almacen.isEmpty())
            alta->vdDBEditLookupAlmacen->CargarDataSetResultadoSinVentana(almacen, true, false,
                                                                          false);
    };
    w.BotonZonasAnadir->click();
    w.TimerAltaZona->stop();
    mensajes_->addAnswers({"Aceptar"});
    w.AbrirAltaNuevaZona();
    // Lets events that are still queued run, so that the grid has settled on its current row
    // before it is read.
    QCoreApplication::processEvents();
    // The id comes from the table and not from the dataset, so the comparison below would notice a
    // dataset standing on another zone.
    const int zona =
        valor("SELECT IDZONAS FROM ZONAS_AGENCIAS WHERE NOMBREZONA = 'LEVANTE'").toInt();
    QVERIFY(zona > 0);
    QCOMPARE(d.tZonas.fieldByName("IDZONAS").asInteger(), zona);
    // the grid's current row is the one it shows as the new zone
    const QModelIndex actual = w.vdDBGridZonas->currentIndex();
    // Record numbers start at 1 and model rows at 0, hence the subtraction.
    QCOMPARE(actual.row(), d.tZonas.recNo() - 1);
    QStringList fila;
    // Gathers the texts of the whole row, so the check does not depend on which column shows the
    // name or the code.
    for (int c = 0; c < w.vdDBGridZonas->model()->columnCount(); ++c)
        fila << actual.siblingAtColumn(c).data().toString();
    QVERIFY2(fila.contains("LEVANTE") && fila.contains("Z2"), qPrintable(fila.join('|')));
    QCOMPARE(w.LabelDestinos->text(), QString("Zona LEVANTE"));
    // Open and empty: the destinations belong to the new zone and are not left over from the one
    // shown before.
    QVERIFY(d.tDestinos.active() && d.tDestinos.isEmpty());
    w.grab().save(QDir::temp().filePath("zonas_nueva.png"));
    // its origin's locality and province, stored and in the list
    QCOMPARE(filas(QStringLiteral("SELECT LOCALIDAD || '/' || PROVINCIA FROM ZONAS_AGENCIAS "
                                  "WHERE IDZONAS = %1")
                       .arg(zona)),
             QStringList{localidad + "/" + provincia});
    w.PageControl->setCurrentWidget(w.TabSheetLista);
    QVERIFY(LocalizarRegistro(&d.qZonas, "IDZONAS", zona));
    QCOMPARE(d.qZonas.fieldByName("LOCALIDAD").asString(), localidad);
    QCOMPARE(d.qZonas.fieldByName("PROVINCIA").asString(), provincia);
    w.grab().save(QDir::temp().filePath("zonas_nueva_lista.png"));
    w.PageControl->setCurrentWidget(w.TabSheetFicha);
    // Going to the list and back carries the list's zone over, so it has to be the new one here
    // too.
    QCOMPARE(d.tZonas.fieldByName("IDZONAS").asInteger(), zona);
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(zona));
}

// The new-zone dialog keeps its size: a fixed border, no minimise or maximise.
void TestMantenimientoZonas::altaNuevaZonaDeTamanoFijo() {
    TFormMantenimientoZonas w;
    w.show();
    // Shows that the hook ran. Without it, a dialog that never opened would skip the checks inside
    // and the test would pass.
    bool visto = false;
    w.AlMostrarDialogo = [&](QDialog& dlg) {
        visto = true;
        // Shown for real because the window flags, the layout and the final size are settled at
        // that moment.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(!controles::TieneBotonesDeTamano(dlg));
        QVERIFY(dlg.windowFlags() & Qt::WindowCloseButtonHint);
        // An equal minimum and maximum is what keeps the dialog from being resized, whatever
        // buttons its frame has.
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        QCOMPARE(dlg.size(), dlg.minimumSize());
        // the focus going round, its captions turning bold: the same size
        const QSize tamano = dlg.size();
        auto* alta = qobject_cast<TFormAltaNuevaZona*>(&dlg);
        QVERIFY(alta);
        // A widget can take the focus only in the active window.
        QApplication::setActiveWindow(&dlg);
        // The first field is repeated at the end, so its caption turns bold, then plain, then bold
        // again, and the last field's caption also loses its bold.
        for (QWidget* c : std::initializer_list<QWidget*>{
                 alta->vdDBEditNombreZona, alta->vdDBEditCodigoZona, alta->vdDBEditLookupAgencia,
                 alta->vdDBEditLookupAlmacen, alta->vdDBEditNombreZona}) {
            c->setFocus();
            QVERIFY(QTest::qWaitFor([&] { return c->hasFocus(); }));
            QApplication::processEvents();
            QCOMPARE(dlg.size(), tamano);
        }
        dlg.grab().save(QDir::temp().filePath("zonas_alta.png"));
        // Hidden again because the rest of the opening, with the scripted answer, still follows
        // once the hook returns.
        dlg.hide();
    };
    w.BotonZonasAnadir->click();
    w.TimerAltaZona->stop();
    mensajes_->addAnswers({"Cancelar"});
    w.AbrirAltaNuevaZona();
    QVERIFY(visto);
    QVERIFY(!datos_->tZonas.editing());
}

namespace {

// Types into whatever has the focus, as a keyboard does: a grid's editor once it opens.
void teclear(const QString& Texto) {
    // The focus is looked up for each letter, because the first one goes to the grid, which opens
    // an editor, and the others have to go to that editor. Letters are sent as Latin-1, so texts
    // outside that set cannot be typed this way.
    for (const QChar C : Texto) {
        QWidget* Foco = QApplication::focusWidget();
        QVERIFY(Foco);
        QTest::keyClick(Foco, C.toLatin1());
    }
}

// Sends one key without a text to the widget in focus. If there is none, the check fails and
// returns from this helper alone, as in teclear.
void tecla(Qt::Key Tecla) {
    QWidget* Foco = QApplication::focusWidget();
    QVERIFY(Foco);
    QTest::keyClick(Foco, Tecla);
}

}  // namespace

// A new zone made in the window, then a destination and a weight band typed into its empty
// grids as a clerk types them: the zone's rules fill and post both, a new row left untouched
// is dropped, and a shipment to that postal code is priced with the band.
void TestMantenimientoZonas::destinoYTramoTecleadosEnLasRejillas() {
    TDatos& d = *datos_;
    d.PrepararMantenimientoZonas(4, 1);
    TFormMantenimientoZonas w;
    w.resize(1100, 760);
    w.show();
    w.activateWindow();
    // The typing helpers depend on the focus, and there is no focus widget until the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.AlMostrarDialogo = [&](QDialog&) {
        d.tZonas.fieldByName("NOMBREZONA").setValue("LEVANTE");
        d.tZonas.fieldByName("CODIGOZONA").setValue("LV");
    };
    w.BotonZonasAnadir->click();
    w.TimerAltaZona->stop();
    mensajes_->addAnswers({"Aceptar"});
    w.AbrirAltaNuevaZona();
    const int zona = d.tZonas.fieldByName("IDZONAS").asInteger();
    QCOMPARE(d.tZonas.fieldByName("NOMBREZONA").asString(), QString("LEVANTE"));
    QVERIFY(d.tDestinos.active() && d.tDestinos.isEmpty());
    QVERIFY(d.tTarifasPrecios.active() && d.tTarifasPrecios.isEmpty());
    mensajesNuevos();

    // the zone being changed is confirmed first
    w.BotonZonasModificar->click();
    QCOMPARE(d.tZonas.state(), data::State::Edit);
    // Queued before the focus moves, because moving it is what raises the question.
    mensajes_->addAnswers({"Sí"});
    // Entering the destinations grid with the zone still in edit asks whether to confirm it. "Sí"
    // posts the zone, so the destination typed next belongs to a stored one.
    w.vdDBGridDestinos->setFocus();
    QCOMPARE(d.tZonas.state(), data::State::Browse);
    QCOMPARE(mensajesNuevos(), QStringList{"Advertencia: " + TextoConfirmarZona()});

    // the destination: four digits, the leading zero confirmed, the province from the code
    mensajes_->addAnswers({"Sí"});
    // The grid is empty, so the first digit already starts an insert. The question about the
    // missing zero comes when Tab leaves the column, and its answer was queued just above.
    teclear("8019");
    QCOMPARE(d.tDestinos.state(), data::State::Insert);
    tecla(Qt::Key_Tab);
    QCOMPARE(mensajesNuevos(), QStringList{"Confirmar código postal: ¿El código postal correcto "
                                           "es: 08019?"});
    QCOMPARE(d.tDestinos.fieldByName("CPOSTAL").asString(), QString("08019"));
    QCOMPARE(d.tDestinos.fieldByName("PROVINCIA").asString(), QString("BARCELONA"));
    // Tab has moved on to the next column, so this text goes to the locality.
    teclear("BARCELONA");
    // Down on the last row posts it and starts another, which Esc drops
    tecla(Qt::Key_Down);
    // One row posted and one new. Esc then removes the new one without asking, as nothing was
    // typed into it.
    QCOMPARE(d.tDestinos.recordCount(), 2);
    QCOMPARE(d.tDestinos.state(), data::State::Insert);
    tecla(Qt::Key_Escape);
    QCOMPARE(d.tDestinos.recordCount(), 1);
    QCOMPARE(d.tDestinos.state(), data::State::Browse);
    QCOMPARE(filas(QStringLiteral("SELECT CPOSTAL || '/' || LOCALIDAD || '/' || PROVINCIA || '/' "
                                  "|| REEXPEDICION || '/' || CODIGOPAIS FROM DESTINOS WHERE "
                                  "ZONA = %1")
                       .arg(zona)),
             QStringList{"08019/BARCELONA/BARCELONA/0/ES"});

    // the weight band: posted as each column is left, of the kind shown
    QCOMPARE(w.PageControlTarifas->currentWidget(), w.vdDBGridTarifasPeso);
    // The page of the tab control is the grid itself, so it can be given the focus directly.
    w.vdDBGridTarifasPeso->setFocus();
    teclear("10");
    // Leaving a column posts the band at once, so it is first stored with weight 10 and no price,
    // and the next Tab stores it again with 7.5. Both times the state is back to Browse.
    tecla(Qt::Key_Tab);
    QCOMPARE(d.tTarifasPrecios.state(), data::State::Browse);
    teclear("7.5");
    tecla(Qt::Key_Tab);
    QCOMPARE(d.tTarifasPrecios.state(), data::State::Browse);
    // a new band nobody typed into goes when the cursor leaves it, and posts nothing
    tecla(Qt::Key_Down);
    QCOMPARE(d.tTarifasPrecios.recordCount(), 2);
    QCOMPARE(d.tTarifasPrecios.state(), data::State::Insert);
    // Moving up off an untouched new band makes the dataset post it. The rule for 0 at 0 drops the
    // row, so the count falls from 2 to 1.
    tecla(Qt::Key_Up);
    QCOMPARE(d.tTarifasPrecios.recordCount(), 1);
    QCOMPARE(d.tTarifasPrecios.state(), data::State::Browse);
    // The price is multiplied by 100 so that its decimals survive the conversion to an integer:
    // 7.5 becomes 750. The text is weight, price and kind.
    QCOMPARE(filas(QStringLiteral("SELECT CAST(PESO AS INTEGER) || '/' || "
                                  "CAST(PRECIO * 100 AS INTEGER) || '/' || PALETS FROM "
                                  "TARIFAS_AGENCIAS WHERE ZONA = %1")
                       .arg(zona)),
             QStringList{"10/750/0"});
    // Neither the dropped band nor the posts may have shown a message since the question about the
    // postal code.
    QVERIFY(mensajesNuevos().isEmpty());
    QCOMPARE(w.PopupDestinos->actions().size(), 1);
    QCOMPARE(w.PopupTarifas->actions().size(), 1);
    w.grab().save(QDir::temp().filePath("zonas_rejillas.png"));

    // a shipment to that postal code, priced by the tariff procedures with the band
    db::Transaction t(host_->database());
    const int expedicion =
        testsupport::Valor(t,
                           "INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CPDESTINO_TRANSPORTE) "
                           "VALUES (1, '08019') RETURNING IDALBARANESVENTA_AUX")
            .toInt();
    const QVariantList fila = testsupport::Fila(
        t, QStringLiteral("SELECT PARPRECIOTARIFA, PARNOMBREZONA, PARNOTRABAJA "
                          "FROM PRCALCULOTRANSPORTENOALBARAN(1, 0, %1, 1, 0, 4, 8, 0)")
               .arg(expedicion));
    t.rollback();
    QCOMPARE(fila.value(0).toDouble(), 7.5);
    QCOMPARE(fila.value(1).toString(), QString("LEVANTE"));
    QCOMPARE(fila.value(2).toInt(), 0);
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(zona));
}

// A zone still being made has no destinations or bands yet: the grids add none.
void TestMantenimientoZonas::sinZonaGrabadaNoHayDestinos() {
    TDatos& d = *datos_;
    TFormMantenimientoZonas w;
    w.show();
    // The zone is in Insert and has no row of its own yet, so a destination would have no zone to
    // refer to.
    d.tZonas.insert();
    const int destinos = valor("SELECT COUNT(*) FROM DESTINOS").toInt();
    // Sent straight to each grid, since the focus does not matter here. Insert and Down are two
    // ways of starting a row, and both have to be stopped.
    QTest::keyClick(w.vdDBGridDestinos, Qt::Key_Insert);
    QTest::keyClick(w.vdDBGridTarifasPeso, Qt::Key_Down);
    QVERIFY(!d.tDestinos.editing());
    QVERIFY(!d.tTarifasPrecios.editing());
    const QString aviso =
        "Aviso: Para poder añadir destinos o tarifas\r\nantes debe escoger una zona.";
    // One notice for each attempt, so the refusal comes from both grids.
    QCOMPARE(mensajesNuevos(), (QStringList{aviso, aviso}));
    d.tZonas.cancel();
    QCOMPARE(valor("SELECT COUNT(*) FROM DESTINOS").toInt(), destinos);
}

void TestMantenimientoZonas::duplicarDesdeLaVentana() {
    // Stored before the window is built, so that the window already loads it among the zones of
    // agency 5.
    const int destino = nuevaZona(5, QStringLiteral("DESTINO"), QStringLiteral("Z5"));
    TFormMantenimientoZonas w;
    w.show();
    TDatos& d = *datos_;
    QVERIFY(LocalizarRegistro(&d.tZonas, "IDZONAS", zonaZ1_));
    // Starts at a value that no count can give, so the check below also shows that the dialog
    // opened.
    int ofrecidas = -1;
    w.AlMostrarDialogo = [&](QDialog& dlg) {
        auto* dup = qobject_cast<TFormDuplicarTarifas*>(&dlg);
        QVERIFY(dup);
        ofrecidas = dup->qZonaDestino.recordCount();
        // Standing on a row of the target list is how the zone is chosen; "&Aceptar" then copies
        // to that row.
        QVERIFY(dup->qZonaDestino.locate("IDZONAS", destino));
    };
    // The answer is the button's text including its accelerator mark, unlike "Aceptar" in the
    // new-zone dialog.
    mensajes_->addAnswers({"&Aceptar"});
    w.BotonDuplicar->click();
    QCOMPARE(ofrecidas, 1);
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM TARIFAS_AGENCIAS WHERE ZONA = %1").arg(destino))
            .toInt(),
        6);
    // the clerk is told what was copied where
    QCOMPARE(principal_->TextoEstado(),
             QString("Se han copiado las tarifas de la zona PENINSULA a la zona DESTINO."));
    // without a zone: the notice, no dialog
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(destino));
    // Agency 2 has no zones at this point, so nothing is selected. No answer is queued either, and
    // the test expects the notice to be the one message.
    d.PrepararMantenimientoZonas(2, 1);
    mensajesNuevos();
    w.BotonDuplicar->click();
    QCOMPARE(mensajesNuevos(),
             QStringList{"Aviso: Para poder duplicar la tarifa\r\nantes debe escoger una zona."});
}

void TestMantenimientoZonas::otrosSuplementos() {
    TFormMantenimientoZonas w;
    w.show();
    QString nombre, almacen;
    // The texts are copied out and compared after the click, so an empty name would reveal that
    // the dialog never opened.
    w.AlMostrarDialogo = [&](QDialog& dlg) {
        auto* s = qobject_cast<TFormVentanaOtrosSuplementos*>(&dlg);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QString("Otros Suplementos Transporte"));
        // Controls are found by a name made of the dataset and the field, so the same call serves
        // the agency's and the warehouse's columns.
        nombre = s->Control("AGENCIA.NOMBRE_SUPLEMENTO1")->text();
        almacen = s->Control("ALMACEN.TRANSPORTE_NOMBRE_SUPLEMENTO1")->text();
        QVERIFY(s->Control("AGENCIA.NOMBRE")->isReadOnly());
        // Shown for real so that the widths are those of the finished layout, which the next check
        // measures.
        s->show();
        QApplication::processEvents();
        // the whole agency name in sight, and the flags as ticks
        const TvdDBEdit* agencia = s->Control("AGENCIA.NOMBRE");
        // The text's width plus 8 pixels for the frame and margins has to fit in the box, or the
        // end of the name would be cut off.
        QVERIFY2(agencia->fontMetrics().horizontalAdvance(agencia->text()) + 8 <= agencia->width(),
                 qPrintable(agencia->text()));
        for (const char* f :
             {"APLICAR_SUPLEMENTO1", "APLICAR_SUPLEMENTO2", "APLICAR_SUPLEMENTO3"}) {
            auto* c = s->findChild<TvdDBCheckBox*>(QStringLiteral("AGENCIA.") + f);
            QVERIFY2(c, f);
            // The columns hold numbers, so the tick is compared with whether the value is 1; a
            // null or a 0 is an empty box.
            QCOMPARE(c->isChecked(), s->qAgencia.fieldByName(f).asInteger() == 1);
        }
        s->grab().save(QDir::temp().filePath("h17z/zonas_suplementos.png"));
        // With the focus on accept, Enter closes the dialog without the user having to leave a
        // field first.
        QCOMPARE(s->focusWidget(), s->BitBtnAceptar);
    };
    mensajes_->addAnswers({"&Aceptar"});
    w.BotonOtrosSuplementos->click();
    QCOMPARE(nombre, QString("Entrega en mano"));
    QCOMPARE(almacen, QString("Recargo palets"));
}

// The record navigator (and the edit menu) act on the zone; its moves go through the origins.
void TestMantenimientoZonas::navegadorActuaSobreLaZona() {
    TFormMantenimientoZonas w;
    w.show();
    TDatos& d = *datos_;
    // The navigator is bound to the origins, so its moves go there, while its edit and delete
    // buttons are redirected to the zones. That is why both datasets are looked at after each
    // button.
    TNavegadorMantenimiento& n = *w.wwDBNavegador;
    QCOMPARE(n.DataSource(), &d.dsRxZonas);
    n.BotonEstandar(TNavegadorMantenimiento::Modificar)->click();
    QCOMPARE(d.tZonas.state(), data::State::Edit);
    QVERIFY(!d.RxZonas.editing());
    mensajesNuevos();
    // A zone in edit is not deleted. The notice asks for the changes to be confirmed first, and
    // the edit goes on until it is cancelled.
    n.BotonEstandar(TNavegadorMantenimiento::Eliminar)->click();
    QCOMPARE(mensajesNuevos(), QStringList{"Aviso: Para poder borrar una zona\r\ndebe confirmar "
                                           "antes los cambios."});
    n.BotonEstandar(TNavegadorMantenimiento::Cancelar)->click();
    QVERIFY(!d.tZonas.editing());
    w.MenuModificar->trigger();
    QCOMPARE(d.tZonas.state(), data::State::Edit);
    w.BotonZonasCancelar->click();
    QVERIFY(!d.tZonas.editing());
    // the moves are the base's, over the origins, and the zones follow
    const int antes = d.RxZonas.fieldByName("AGENCIA").asInteger();
    // From the first origin it goes to the next, and from any other to the first, so the move
    // reaches a different agency wherever the cursor was.
    n.BotonEstandar(d.RxZonas.recNo() == 1 ? TNavegadorMantenimiento::Siguiente
                                           : TNavegadorMantenimiento::Primero)
        ->click();
    QVERIFY(d.RxZonas.fieldByName("AGENCIA").asInteger() != antes);
    QCOMPARE(d.tZonas.fieldByName("AGENCIA").asInteger(),
             d.RxZonas.fieldByName("AGENCIA").asInteger());
    // a zone deleted by the navigator goes from the database
    const int zona = nuevaZona(5, QStringLiteral("NAVEGADOR"), QStringLiteral("N1"));
    d.PrepararMantenimientoZonas(5, 1);
    w.RefrescarZonas();
    QVERIFY(LocalizarRegistro(&d.tZonas, "IDZONAS", zona));
    // No answer is queued and the later check finds a single message, so this deletion asks
    // nothing by way of the message service.
    n.BotonEstandar(TNavegadorMantenimiento::Eliminar)->click();
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(zona))
            .toInt(),
        0);
    d.PrepararMantenimientoZonas(2, 1);
    w.RefrescarZonas();
    // Agency 2 has no zone, so there is nothing to delete and the notice is shown in place of an
    // error.
    n.BotonEstandar(TNavegadorMantenimiento::Eliminar)->click();
    QCOMPARE(mensajesNuevos(), QStringList{"Aviso: No hay ninguna zona seleccionada"});
}

void TestMantenimientoZonas::borradosPreguntan() {
    const int zona = nuevaZona(5, QStringLiteral("BORRADOS"), QStringLiteral("B9"));
    // The destination is stored directly, so the zone has exactly one when the window selects it.
    ejecutar(QStringLiteral("INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, REEXPEDICION, "
                            "CODIGOPAIS) VALUES (GEN_ID(GENIDDESTINOS, 1), %1, '30001', 0, 'ES')")
                 .arg(zona));
    TFormMantenimientoZonas w;
    w.show();
    TDatos& d = *datos_;
    QVERIFY(LocalizarRegistro(&d.tZonas, "IDZONAS", zona));
    QCOMPARE(d.tDestinos.recordCount(), 1);
    // With "No" the row stays, so the same menu entry can be tried a second time with "Sí". The
    // question has to appear both times.
    mensajes_->addAnswers({"No"});
    w.MenuEliminarDestino->trigger();
    QCOMPARE(d.tDestinos.recordCount(), 1);
    mensajes_->addAnswers({"Sí"});
    w.MenuEliminarDestino->trigger();
    QCOMPARE(mensajesNuevos(),
             (QStringList{"Borrar Destino de Zonas: ¿Seguro que desea borrar el destino actual?",
                          "Borrar Destino de Zonas: ¿Seguro que desea borrar el destino actual?"}));
    QVERIFY(d.tDestinos.isEmpty());
    // Checks the table as well, since an empty dataset alone would not show that the row was
    // deleted there.
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM DESTINOS WHERE ZONA = %1").arg(zona)).toInt(),
        0);
    // nothing asked for a row without id
    w.MenuEliminarTarifa->trigger();
    // The zone has no bands, so the menu entry for deleting one has no stored row to act on and
    // must not ask.
    QVERIFY(mensajesNuevos().isEmpty());
    ejecutar(QStringLiteral("DELETE FROM ZONAS_AGENCIAS WHERE IDZONAS = %1").arg(zona));
}

void TestMantenimientoZonas::fichaSinAnfitrion() {
    // The channel to the host window is read from the settings file. This path has nobody
    // listening, so the connection fails and the notice appears.
    files::IniFile(QDir(carpeta_.path()).filePath("Ruvalo.ini"))
        .writeString("VentanaAnfitrion", "Canal", QDir(carpeta_.path()).filePath("nadie"));
    TFormMantenimientoZonas w;
    w.show();
    w.BotonFicha->click();
    QCOMPARE(mensajesNuevos(),
             QStringList{"Aviso: Kestrel SQL no está abierto y no se puede ir hasta a la Agencia "
                         "de Transporte."});
}

void TestMantenimientoZonas::fichaConAnfitrion() {
    const QString canal = QDir(carpeta_.path()).filePath("anfitrion");
    files::IniFile(QDir(carpeta_.path()).filePath("Ruvalo.ini"))
        .writeString("VentanaAnfitrion", "Canal", canal);
    TFormMantenimientoZonas w;
    w.show();
    // Returns when the channel is already being listened on, so the click cannot arrive too soon.
    // It is declared after the window, so it is destroyed first.
    AnfitrionFalso anfitrion(canal);
    QVERIFY(anfitrion.escuchando());
    w.BotonFicha->click();
    // The window sends one line, with the agency's id, 5, as its second number. Reading it waits
    // for the server thread to finish.
    QCOMPARE(anfitrion.recibido(), QByteArray("1043 5 0\n"));
    // The host answered with "1", so the window takes the agency as shown and gives no notice.
    QVERIFY(mensajesNuevos().isEmpty());
}

void TestMantenimientoZonas::accionYModoAbrenLaVentana() {
    TvdFormContainer contenedor;
    contenedor.resize(1100, 760);
    // The container is a local object behind a global pointer, so the pointer is set back to null
    // before the function ends.
    EstablecerContenedorFormularios(&contenedor);
    contenedor.show();
    QVERIFY(principal_->ActionMtoZonas->isEnabled());
    // The action takes its agency and warehouse from these globals, not from the data module,
    // which init has left on agency 5. Finding agency 1 afterwards shows that they were used.
    IdAgenciaParametro = 1;
    IdAlmacenParametro = 1;
    principal_->ActionMtoZonas->trigger();
    auto* w = qobject_cast<TFormMantenimientoZonas*>(FormMantenimientoZonas.data());
    QVERIFY(w);
    QCOMPARE(contenedor.ActiveForm(), w);
    QCOMPARE(datos_->RxZonas.fieldByName("AGENCIA").asInteger(), 1);
    contenedor.grab().save(QDir::temp().filePath("h17z/zonas_contenedor.png"));
    CerrarFormularioAlojado(w);
    // Closing leaves the deletion for later, and the test has no running event loop. This delivers
    // the pending deletions, so the guarded pointer turns null at once and the next opening builds
    // a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!FormMantenimientoZonas);
    // the mode "Zonas" on the given agency and warehouse
    principal_->Despacho.AbrirMantenimientoZonas(5, 1);
    QVERIFY(qobject_cast<TFormMantenimientoZonas*>(FormMantenimientoZonas.data()));
    QCOMPARE(datos_->RxZonas.fieldByName("AGENCIA").asInteger(), 5);
    QCOMPARE(datos_->tZonas.fieldByName("IDZONAS").asInteger(), zonaZ1_);
    CerrarFormularioAlojado(FormMantenimientoZonas.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EstablecerContenedorFormularios(nullptr);
}

// In the main window restored to 1024 x 720 every control of both tabs can be reached: the
// window keeps the room it needs and the container scrolls.
void TestMantenimientoZonas::ventanaRestauradaDejaVerTodosLosControles() {
    // Uses the real main window and its own container, because the room left by its menus and bars
    // is part of what is measured.
    testsupport::RestaurarVentanaPrincipal(*principal_);
    principal_->Despacho.AbrirMantenimientoZonas(5, 1);
    auto* w = qobject_cast<TFormMantenimientoZonas*>(FormMantenimientoZonas.data());
    QVERIFY(w);
    TvdFormContainer& c = *principal_->FormContainer;
    QCOMPARE(c.ActiveForm(), w);
    // The controls of a hidden page cannot be measured, so each tab is brought forward before its
    // controls are examined.
    for (QWidget* pagina : {w->TabSheetFicha, w->TabSheetLista}) {
        w->PageControl->setCurrentWidget(pagina);
        // Returns the names of the controls that cannot be reached even by scrolling, so a failure
        // lists which ones they are.
        const QStringList fuera = testsupport::ControlesFueraDeAlcance(c);
        QVERIFY2(fuera.isEmpty(), qPrintable(fuera.join(u'\n')));
        principal_->grab().save(QDir::temp().filePath(
            QStringLiteral("zonas_1024x720_%1.png").arg(pagina == w->TabSheetFicha ? 1 : 2)));
    }
    CerrarFormularioAlojado(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The main window is shared with the remaining tests, so it is hidden and not closed.
    principal_->hide();
}

// A destination typed into zone Z9's grid (Down on the last row, a postal code, Tab) and then
// another window opened: the clerk is asked first. "Sí" saves it, "No" drops it, and either
// lets the window go; "Cancelar" keeps the window with the row still typed. Back in the
// window the zone is still Z9, its title over its own destinations.
void TestMantenimientoZonas::destinoTecleadoAlCambiarDeVentana_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<bool>("grabado");
    QTest::addColumn<bool>("cambia");
    // "grabado" tells whether the typed row is stored and "cambia" whether the other window opens.
    // They are separate because "No" allows the change without storing.
    QTest::newRow("Sí") << "Sí" << true << true;
    QTest::newRow("No") << "No" << false << true;
    QTest::newRow("Cancelar") << "Cancelar" << false << false;
}

void TestMantenimientoZonas::destinoTecleadoAlCambiarDeVentana() {
    QFETCH(QString, respuesta);
    QFETCH(bool, grabado);
    QFETCH(bool, cambia);
    TDatos& d = *datos_;
    const int z9 = nuevaZona(5, QStringLiteral("NORTE PRUEBA"), QStringLiteral("Z9"));
    ejecutar(QStringLiteral("INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, LOCALIDAD, "
                            "PROVINCIA, REEXPEDICION, CODIGOPAIS) VALUES (GEN_ID(GENIDDESTINOS, "
                            "1), %1, '39001', 'SANTANDER', 'CANTABRIA', 0, 'ES')")
                 .arg(z9));
    // Reads the stored postal codes in order, in a transaction of its own, so a row that is merely
    // typed does not appear.
    const auto destinos = [&] {
        return filas(QStringLiteral("SELECT CPOSTAL FROM DESTINOS WHERE ZONA = %1 ORDER BY 1")
                         .arg(z9));
    };
    TvdFormContainer contenedor;
    contenedor.resize(1100, 760);
    EstablecerContenedorFormularios(&contenedor);
    contenedor.show();
    contenedor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&contenedor));
    RegistrarVentanaFacturacion();
    IdAgenciaParametro = 5;
    IdAlmacenParametro = 1;
    principal_->ActionMtoZonas->trigger();
    auto* w = qobject_cast<TFormMantenimientoZonas*>(FormMantenimientoZonas.data());
    QVERIFY(w);
    // Declared after the container, so it runs before that is destroyed, also when a check returns
    // early. It closes the windows still open, delivers their deletion and then clears the global
    // pointer.
    const auto cerrar = qScopeGuard([] {
        for (QWidget* v : {static_cast<QWidget*>(FormFacturacion.data()),
                           static_cast<QWidget*>(FormMantenimientoZonas.data())})
            if (v) CerrarFormularioAlojado(v);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EstablecerContenedorFormularios(nullptr);
    });
    // zone Z9 clicked in the zones grid
    TvdDBGrid* zonas = w->vdDBGridZonas;
    int fila = -1;
    // Looks for the zone by row number without moving the cursor, because the selection has to
    // come from the click.
    for (int r = 0; r < d.tZonas.recordCount(); ++r)
        if (d.tZonas.valueAt(r, d.tZonas.fieldByName("IDZONAS")).toInt() == z9) fila = r;
    QVERIFY(fila >= 0);
    const QModelIndex celda = zonas->model()->index(fila, zonas->modeloRejilla()->columnaDeCampo(
                                                              "NOMBREZONA"));
    // A cell outside the visible area has no place to click, so it is brought into view before its
    // rectangle is asked for.
    zonas->scrollTo(celda);
    QTest::mouseClick(zonas->viewport(), Qt::LeftButton, {}, zonas->visualRect(celda).center());
    // Retried for a while, since the click's effects may reach the dataset through queued events.
    QTRY_COMPARE(d.tZonas.fieldByName("IDZONAS").asInteger(), z9);
    QCOMPARE(w->LabelDestinos->text(), QString("Zona NORTE PRUEBA"));
    QCOMPARE(d.tDestinos.recordCount(), 1);
    // Down on the last destination, its postal code and Tab
    TvdDBGrid* g = w->vdDBGridDestinos;
    g->setFocus();
    QTRY_VERIFY(g->hasFocus());
    // The postal-code column is made current on the single row, so Down starts a new row right
    // below and the digits go to that column.
    g->setCurrentIndex(g->model()->index(0, g->modeloRejilla()->columnaDeCampo("CPOSTAL")));
    tecla(Qt::Key_Down);
    QCOMPARE(d.tDestinos.state(), data::State::Insert);
    teclear("33001");
    tecla(Qt::Key_Tab);
    // Leaving a column does not post a destination, unlike a weight band. The row is still
    // unsaved, which is the situation this test needs.
    QCOMPARE(d.tDestinos.state(), data::State::Insert);
    QCOMPARE(d.tDestinos.fieldByName("CPOSTAL").asString(), QString("33001"));
    // Forgets whatever typing has shown, so the first message after this is the question about the
    // change of window.
    mensajesNuevos();

    // another window: asked first
    mensajes_->addAnswers({respuesta});
    // Opening the other window makes the container ask the current one whether it can go, and the
    // queued answer decides.
    principal_->ActionFacturacion->trigger();
    const QStringList preguntas = mensajesNuevos();
    QVERIFY2(!preguntas.isEmpty() && preguntas.first().startsWith("Zonas y Tarifas: Hay datos "
                                                                  "tecleados sin grabar"),
             qPrintable(preguntas.join(u'\n')));
    // For "Cancelar" the zones window is still the active one, and for the other two answers it is
    // not.
    QCOMPARE(contenedor.ActiveForm() != w, cambia);
    // With "Sí" there are two codes, and 33001 sorts before 39001. With "No" and "Cancelar" the
    // table holds just the first destination.
    QCOMPARE(destinos(), grabado ? QStringList({"33001", "39001"}) : QStringList{"39001"});
    if (cambia) {
        principal_->ActionMtoZonas->trigger();
        QCOMPARE(contenedor.ActiveForm(), w);
    }
    // the zone stays, its title over its own destinations
    QCOMPARE(d.tZonas.fieldByName("IDZONAS").asInteger(), z9);
    QCOMPARE(w->LabelDestinos->text(), QString("Zona NORTE PRUEBA"));
    QStringList mostrados;
    for (int r = 0; r < d.tDestinos.recordCount(); ++r) {
        // Each row shown must carry zone Z9's id, so a title over another zone's destinations
        // would be noticed.
        QCOMPARE(d.tDestinos.valueAt(r, d.tDestinos.fieldByName("ZONA")).toInt(), z9);
        mostrados << d.tDestinos.valueAt(r, d.tDestinos.fieldByName("CPOSTAL")).toString();
    }
    mostrados.sort();
    // kept: the typed row is still there, unsaved
    QCOMPARE(mostrados, grabado || !cambia ? QStringList({"33001", "39001"}) : QStringList{"39001"});
    // After a change of window the row has been either stored or dropped, so the dataset is in
    // Browse. When the change was refused the insert is still open.
    QCOMPARE(d.tDestinos.state(), cambia ? data::State::Browse : data::State::Insert);
    if (!cambia) QCOMPARE(d.tDestinos.fieldByName("CPOSTAL").asString(), QString("33001"));
    // Drops the row that "Cancelar" kept, so that closing the window in the guard finds nothing
    // unsaved and needs no further answer.
    if (d.tDestinos.editing()) d.tDestinos.cancel();
    QVERIFY(mensajes_->remainingAnswers().isEmpty());
}

// Provides main with a QApplication, which the widgets need, and runs the slots of the class.
QTEST_MAIN(TestMantenimientoZonas)
#include "tst_mantenimientozonas.moc"
