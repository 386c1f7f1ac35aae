// Two clerks on two workstations editing one row of the data modules, over a private Firebird
// server of the test's own: each clerk has his own connection, transaction and data module, and
// what was stored is read over a third connection. Skipped, with the reason, where no server
// can run.
#include "components/TvdIBDataSet.h"
#include "fixtures/hostdatabase.h"
#include "platform/data/error.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/mensajes.h"
#include "support/esquema.h"
#include "support/servidorfirebird.h"

#include <QtTest>

#include <memory>

using testsupport::ServidorFirebird;

namespace {

// One workstation: its attachment, its shared transaction and its data module.
struct Puesto {
    // Members are destroyed in reverse order: the data module first, then the transaction it was
    // bound to, and last the connection that transaction runs on.
    db::Database baseDatos;
    std::unique_ptr<db::Transaction> transaccion;
    std::unique_ptr<TDatos> datos;
};

// Where a dataset's row is stored, to read it over another connection.
struct Tabla {
    const char* tabla;
    const char* clave;
};

// A name not listed here ends in the integration table, just as abrir() ends in
// tAgenciasIntegracion. A dataset added to the cases needs a branch in both functions, or both
// would fall back to that row.
Tabla TablaDe(const QString& conjunto) {
    if (conjunto == u"tZonas") return {"ZONAS_AGENCIAS", "IDZONAS"};
    if (conjunto == u"tDestinos") return {"DESTINOS", "IDDESTINOS"};
    if (conjunto == u"tTarifasPrecios") return {"TARIFAS_AGENCIAS", "IDTARIFAS_AGENCIAS"};
    if (conjunto == u"tReexpediciones") return {"TARIFAS_REEXPEDICION", "IDTARIFAS_REEXPEDICION"};
    if (conjunto == u"tAgencias") return {"AGENCIASTRANSPORTE", "IDAGENCIASTRANSPORTE"};
    return {"TRANS_AGENCIASINTEGRACION", "ID_TRANS_AGENCIASINTEGRACION"};
}

const QString kCoincidencia = QStringLiteral("Coincidencia en el uso del registro.");

}  // namespace

// Qt Test calls init() and cleanup() around each data row, so a_ and b_ are new for each one,
// while the database file lasts for the whole run. That is why a case that stores something ends
// by putting the sample values back.
class TestEdicionConcurrente : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void zonaConservaLosDosCambios();
    void camposDistintosSeConservan_data();
    void camposDistintosSeConservan();
    void mismoCampoSeRechaza_data();
    void mismoCampoSeRechaza();
    void filaEnUsoMuestraLaCoincidencia();

private:
    std::unique_ptr<Puesto> nuevoPuesto() const;
    // The clerk's dataset `conjunto`, open on the sample row the cases edit.
    TvdIBDataSet& abrir(Puesto& puesto, const QString& conjunto) const;
    // The stored value of `campo` in the row `ds` stands on, read over another connection.
    QVariant guardado(const QString& conjunto, const TvdIBDataSet& ds, const QString& campo) const;
    QVariant valor(const QString& sql) const;
    QList<ui::Message> mensajesNuevos();

    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<ServidorFirebird> servidor_;
    QString nombre_;
    int zona_ = 0;
    ui::ScriptedMessageService mensajes_;
    // How many recorded messages mensajesNuevos() has already handed out.
    qsizetype vistos_ = 0;
    std::unique_ptr<Puesto> a_, b_;
};

void TestEdicionConcurrente::initTestCase() {
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    host_->detach();
    servidor_ = std::make_unique<ServidorFirebird>();
    QString motivo;
    // A skip here skips the cases too, but cleanupTestCase() still runs, so it has to work with
    // the error routines not yet installed.
    if (!servidor_->iniciar(motivo))
        QSKIP(qPrintable(QStringLiteral("No se pudo arrancar un servidor Firebird propio: ") +
                         motivo));
    nombre_ = servidor_->nombre(host_->path());
    // Agency 5 is also the one abrir() passes to tZonas: zona_ has to be the zone that dataset
    // opens on. A null result converts to 0, which the next check rejects.
    zona_ = valor("SELECT IDZONAS FROM ZONAS_AGENCIAS WHERE AGENCIA = 5").toInt();
    QVERIFY(zona_ != 0);
    ui::setMessages(&mensajes_);
    // the program's error routines, as the main program installs them
    InstalarTratamientoErrores();
}

// The clerks' attachments go first, while the server object still exists. The message service is
// then unhooked, because it was given a pointer to a member, and the server goes before the
// fixture that holds the database file.
void TestEdicionConcurrente::cleanupTestCase() {
    a_.reset();
    b_.reset();
    ui::resetErrorHandling();
    ui::setMessages(nullptr);
    servidor_.reset();
    host_.reset();
}

void TestEdicionConcurrente::init() {
    a_ = nuevoPuesto();
    b_ = nuevoPuesto();
}

void TestEdicionConcurrente::cleanup() {
    a_.reset();
    b_.reset();
    // The clerks are destroyed before this check so that a message raised while closing counts
    // too. A box the case did not collect itself makes it fail here.
    QCOMPARE(mensajesNuevos(), QList<ui::Message>());
}

// Puesto is built on the heap so that the addresses given to the transaction and to Enlazar() stay
// the same after the return. The connection is attached before anything else uses it.
std::unique_ptr<Puesto> TestEdicionConcurrente::nuevoPuesto() const {
    auto p = std::make_unique<Puesto>();
    p->baseDatos.attach(nombre_, fixtures::kUser, ServidorFirebird::kPassword);
    // as the main window's shared host transaction
    p->transaccion =
        std::make_unique<db::Transaction>(p->baseDatos, db::TransactionOptions::sharedHost());
    // The cases call post() and no commit, yet guardado() looks for the change over another
    // connection. This mode has the work committed while the shared transaction stays in use.
    p->transaccion->setAutoStop(db::AutoStop::CommitRetaining);
    p->datos = std::make_unique<TDatos>();
    p->datos->Enlazar(p->baseDatos, *p->transaccion);
    return p;
}

// Parameters are set before open() because they select the rows. The reference returned points
// into the clerk's data module and ends with it in cleanup().
TvdIBDataSet& TestEdicionConcurrente::abrir(Puesto& puesto, const QString& conjunto) const {
    TDatos& d = *puesto.datos;
    if (conjunto == u"tZonas") {
        d.tZonas.setParam("IDAGENCIAS", 5);
        d.tZonas.setParam("CPOSTAL", QString("28021"));
        d.tZonas.open();
        return d.tZonas;
    }
    if (conjunto == u"tDestinos") {
        d.tDestinos.setParam("IDZONAS", zona_);
        d.tDestinos.open();
        // The row stood on after this gives the key guardado() reads by, so both clerks must
        // locate the same one.
        d.tDestinos.locate("CPOSTAL", QString("46"));
        return d.tDestinos;
    }
    if (conjunto == u"tTarifasPrecios") {
        d.tTarifasPrecios.setParam("IDZONAS", zona_);
        d.tTarifasPrecios.setParam("ParPalets", 0);
        d.tTarifasPrecios.open();
        d.tTarifasPrecios.locate("PESO", 10);
        return d.tTarifasPrecios;
    }
    if (conjunto == u"tReexpediciones") {
        d.tReexpediciones.setParam("IdAgencias", 5);
        d.tReexpediciones.open();
        return d.tReexpediciones;
    }
    if (conjunto == u"tAgencias") {
        d.tAgencias.setParam("IdAgencia", 5);
        d.tAgencias.open();
        return d.tAgencias;
    }
    d.tAgenciasIntegracion.setParam("EMPRESA", 1);
    d.tAgenciasIntegracion.setParam("CLAVEINTEGRACION", QString("01"));
    d.tAgenciasIntegracion.open();
    return d.tAgenciasIntegracion;
}

// The key comes from the row ds stands on, so ds must not be empty. The first arg() fills %1 to %3
// and the second %4: LOCALIDAD of tDestinos with key 12 gives SELECT LOCALIDAD FROM DESTINOS WHERE
// IDDESTINOS = 12.
QVariant TestEdicionConcurrente::guardado(const QString& conjunto, const TvdIBDataSet& ds,
                                          const QString& campo) const {
    const Tabla t = TablaDe(conjunto);
    return valor(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                     .arg(campo, QLatin1String(t.tabla), QLatin1String(t.clave))
                     .arg(ds.fieldByName(QLatin1String(t.clave)).asInteger()));
}

// A new attachment and transaction for each call see what is committed at that moment, apart from
// any snapshot or cached row of the clerks. The transaction is declared after the connection and
// so ends before it.
QVariant TestEdicionConcurrente::valor(const QString& sql) const {
    db::Database testigo;
    testigo.attach(nombre_, fixtures::kUser, ServidorFirebird::kPassword);
    db::Transaction t(testigo);
    const QVariant v = testsupport::Valor(t, sql);
    t.commit();
    return v;
}

// The service's list grows during the run, so the new messages are its tail from vistos_. With 1
// seen and 2 recorded, mid(1) gives the second and vistos_ becomes 2. A further call returns an
// empty list, as cleanup() expects once a case has read its own.
QList<ui::Message> TestEdicionConcurrente::mensajesNuevos() {
    const QList<ui::Message> nuevos = mensajes_.recorded().mid(vistos_);
    vistos_ = mensajes_.recorded().size();
    return nuevos;
}

// The case the office met: one clerk raises the price per kg, the other renames the zone he
// had read before; both changes stay.
void TestEdicionConcurrente::zonaConservaLosDosCambios() {
    // Both datasets are opened before the first edit, so that B works from a copy that A's post
    // makes stale.
    TvdIBDataSet& zonaA = abrir(*a_, "tZonas");
    TvdIBDataSet& zonaB = abrir(*b_, "tZonas");
    QCOMPARE(zonaB.fieldByName("PRECIOKG").asFloat(), 2.0);
    zonaA.edit();
    zonaA.fieldByName("PRECIOKG").setValue(7.5);
    zonaA.post();
    // B's copy still says 2.0 for PRECIOKG. If its post wrote back fields he had not touched, 7.5
    // would be lost and the first check below would fail.
    zonaB.edit();
    zonaB.fieldByName("NOMBREZONA").setValue(QString("PENÍNSULA NORTE"));
    zonaB.post();
    QCOMPARE(guardado("tZonas", zonaA, "PRECIOKG").toDouble(), 7.5);
    QCOMPARE(guardado("tZonas", zonaA, "NOMBREZONA").toString(), QString("PENÍNSULA NORTE"));
    // as it was for the cases after
    zonaA.close();
    // zonaA still holds the name it read before B's post. Without rereading the row, setting
    // PENINSULA could pass for no change and B's name would stay stored.
    zonaA.open();
    zonaA.edit();
    zonaA.fieldByName("PRECIOKG").setValue(2.0);
    zonaA.fieldByName("NOMBREZONA").setValue(QString("PENINSULA"));
    zonaA.post();
}

void TestEdicionConcurrente::camposDistintosSeConservan_data() {
    QTest::addColumn<QString>("conjunto");
    QTest::addColumn<QString>("campoA");
    QTest::addColumn<QVariant>("valorA");
    QTest::addColumn<QString>("campoB");
    QTest::addColumn<QVariant>("valorB");
    QTest::newRow("zona") << "tZonas" << "CAMBIO_A_TONELADA_DESDE_KG" << QVariant(1500.0)
                          << "LOCALIDAD" << QVariant(QString("ALCALÁ"));
    QTest::newRow("destino") << "tDestinos" << "LOCALIDAD" << QVariant(QString("GANDÍA"))
                             << "REEXPEDICION" << QVariant(1);
    QTest::newRow("tramo") << "tTarifasPrecios" << "PRECIO" << QVariant(8.75) << "FIJOPORTRAMO"
                           << QVariant(1.5);
    QTest::newRow("suplemento de reexpedición")
        << "tReexpediciones" << "PRECIO" << QVariant(3.4) << "PESO" << QVariant(25.0);
    QTest::newRow("ajustes de la mensajería")
        << "tAgenciasIntegracion" << "SEUR_IMPRESORA_MARCA" << QVariant(QString("DATAMAX"))
        << "SEUR_FRANQUICIA" << QVariant(14);
}

// Each clerk changes his own field of a row the other had read: both changes stay.
void TestEdicionConcurrente::camposDistintosSeConservan() {
    QFETCH(QString, conjunto);
    QFETCH(QString, campoA);
    QFETCH(QVariant, valorA);
    QFETCH(QString, campoB);
    QFETCH(QVariant, valorB);
    TvdIBDataSet& dsA = abrir(*a_, conjunto);
    TvdIBDataSet& dsB = abrir(*b_, conjunto);
    QVERIFY(!dsA.isEmpty());
    const QVariant antesA = guardado(conjunto, dsA, campoA);
    const QVariant antesB = guardado(conjunto, dsA, campoB);
    // A value equal to the stored one would let the case pass without any change being written.
    QVERIFY(antesA != valorA && antesB != valorB);
    dsA.edit();
    dsA.fieldByName(campoA).setValue(valorA);
    dsA.post();
    dsB.edit();
    dsB.fieldByName(campoB).setValue(valorB);
    dsB.post();
    QCOMPARE(dsB.state(), data::State::Browse);
    // The expected values are read from the fields after the post, not taken from the data row, so
    // a conversion made by the field does not count as a difference.
    QCOMPARE(guardado(conjunto, dsA, campoA), dsA.fieldByName(campoA).value());
    QCOMPARE(guardado(conjunto, dsA, campoB), dsB.fieldByName(campoB).value());
    // as it was for the cases after
    dsA.close();
    dsA.open();
    // Reopening gives up the row abrir() had located, so the two datasets positioned by locate()
    // have to find it again before the edit.
    if (conjunto == u"tDestinos") dsA.locate("CPOSTAL", QString("46"));
    if (conjunto == u"tTarifasPrecios") dsA.locate("PESO", 10);
    dsA.edit();
    dsA.fieldByName(campoA).setValue(antesA);
    dsA.fieldByName(campoB).setValue(antesB);
    dsA.post();
}

void TestEdicionConcurrente::mismoCampoSeRechaza_data() {
    QTest::addColumn<QString>("conjunto");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QVariant>("valorA");
    QTest::addColumn<QVariant>("valorB");
    QTest::newRow("precio por kg de la zona") << "tZonas" << "PRECIOKG" << QVariant(7.5)
                                              << QVariant(1.0);
    // The text has an accent and the euro sign, which Latin-1 lacks, so the comparison of the
    // value read with the value stored is tried on such characters too.
    QTest::newRow("nombre de la zona") << "tZonas" << "NOMBREZONA"
                                       << QVariant(QString("PENÍNSULA €")) << QVariant("CENTRO");
    QTest::newRow("provincia del destino") << "tDestinos" << "PROVINCIA"
                                           << QVariant(QString("VALÈNCIA")) << QVariant("X");
    QTest::newRow("precio del tramo") << "tTarifasPrecios" << "PRECIO" << QVariant(9.1)
                                      << QVariant(9.2);
    QTest::newRow("suplemento de reexpedición") << "tReexpediciones" << "PRECIO"
                                                << QVariant(4.0) << QVariant(5.0);
    QTest::newRow("precio por kg de reexpedición") << "tAgencias" << "PRECIOKGR"
                                                   << QVariant(0.35) << QVariant(0.4);
    QTest::newRow("ajustes de la mensajería")
        << "tAgenciasIntegracion" << "SEUR_FRANQUICIA" << QVariant(15) << QVariant(16);
}

// Both clerks change the same field: the second is refused with the lock-conflict box and the
// first one's value stays.
void TestEdicionConcurrente::mismoCampoSeRechaza() {
    QFETCH(QString, conjunto);
    QFETCH(QString, campo);
    QFETCH(QVariant, valorA);
    QFETCH(QVariant, valorB);
    TvdIBDataSet& dsA = abrir(*a_, conjunto);
    TvdIBDataSet& dsB = abrir(*b_, conjunto);
    const QVariant antes = guardado(conjunto, dsA, campo);
    dsA.edit();
    dsA.fieldByName(campo).setValue(valorA);
    dsA.post();
    // Read back from the database instead of using valorA. The next check makes sure the row did
    // change; otherwise B would have nothing to collide with.
    const QVariant deA = guardado(conjunto, dsA, campo);
    QVERIFY(deA != antes);
    dsB.edit();
    dsB.fieldByName(campo).setValue(valorB);
    // as a window's confirm button runs it
    QVERIFY(!ui::guard([&] { dsB.post(); }));
    QCOMPARE(dsB.state(), data::State::Edit);
    QCOMPARE(guardado(conjunto, dsA, campo), deA);
    const QList<ui::Message> vistos = mensajesNuevos();
    QCOMPARE(vistos.size(), 1);
    QCOMPARE(vistos[0].caption, QString("Aviso"));
    const QStringList lineas = {kCoincidencia, "Otro usuario lo ha cambiado.", QString(39, u'-'),
                                QStringLiteral("Otro usuario ha cambiado el campo \"%1\" desde "
                                               "que se leyó: no se han guardado los cambios. "
                                               "Cancele la edición para ver lo que está guardado.")
                                    .arg(campo)};
    QCOMPARE(vistos[0].text, QStringLiteral("Aviso\n") + lineas.join(u'\r'));
    // cancelled, the clerk sees what is stored
    dsB.cancel();
    // cancel() goes back to the row as B read it, older than A's post; refresh() brings the stored
    // value.
    dsB.refresh();
    if (conjunto == u"tDestinos") dsB.locate("CPOSTAL", QString("46"));
    if (conjunto == u"tTarifasPrecios") dsB.locate("PESO", 10);
    QCOMPARE(dsB.fieldByName(campo).value(), deA);
    // as it was for the cases after
    dsA.edit();
    dsA.fieldByName(campo).setValue(antes);
    dsA.post();
}

// A row the other workstation is writing at that moment: the engine's conflict reaches the
// clerk as the lock-conflict box, the server's message after it, and nothing is written.
void TestEdicionConcurrente::filaEnUsoMuestraLaCoincidencia() {
    TvdIBDataSet& zonaB = abrir(*b_, "tZonas");
    {
        // A second transaction on A's connection, apart from his shared one, leaves the update
        // uncommitted. It must still be open when B posts, because the conflict comes from that
        // pending change.
        db::Transaction enCurso(a_->baseDatos, db::TransactionOptions::sharedHost());
        testsupport::EjecutarSql(
            enCurso, QStringLiteral("UPDATE ZONAS_AGENCIAS SET LOCALIDAD = 'GETAFE' "
                                    "WHERE IDZONAS = %1")
                         .arg(zona_));
        zonaB.edit();
        zonaB.fieldByName("LOCALIDAD").setValue(QString("LEGANÉS"));
        QVERIFY(!ui::guard([&] { zonaB.post(); }));
        enCurso.rollback();
    }
    QCOMPARE(zonaB.state(), data::State::Edit);
    zonaB.cancel();
    QCOMPARE(guardado("tZonas", zonaB, "LOCALIDAD").toString(), QString("MADRID"));
    const QList<ui::Message> vistos = mensajesNuevos();
    QCOMPARE(vistos.size(), 1);
    // Splitting at carriage returns keeps Aviso and the first sentence in one item, since a line
    // feed separates those two.
    const QStringList lineas = vistos[0].text.split(u'\r');
    const QStringList esperadas = {"Aviso\n" + kCoincidencia, "Otro usuario lo tiene en uso.",
                                   "Inténtelo de nuevo.    -No es un error-", QString(39, u'-')};
    QCOMPARE(lineas.mid(0, 4), esperadas);
    // Just the start and one phrase of the server's line are compared. value(4) gives an empty
    // string when the box has fewer lines, so the check fails instead of reading past the list.
    QVERIFY2(lineas.value(4).startsWith("Error InterBase: (") &&
                 lineas.value(4).contains("update conflicts with concurrent update"),
             qPrintable(vistos[0].text));
}

QTEST_MAIN(TestEdicionConcurrente)
#include "tst_edicionconcurrente.moc"
