// The query and the stored procedure on the engine, and the shared unit of work: a query open,
// Preparar, Ejecutar, closing an editable dataset and starting an edit commit what any dataset
// of the transaction posted.
#include "components/TListaAccesoCampos.h"
#include "components/TvdCampo.h"
#include "components/TvdIBDataSet.h"
#include "components/TvdIBQuery.h"
#include "components/TvdIBStoredProc.h"
#include "components/entornobd.h"
#include "platform/data/error.h"
#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using prueba::BaseDatosPrueba;

// Runs the query, stored procedure and editable dataset against a test database, mainly to see
// which calls commit work that is pending in a shared transaction. One database serves the whole
// run; before each case or data row it is reset and given a new transaction, which is rolled back
// afterwards. The three builder helpers tie their component to that same transaction, so a row
// posted through one is pending for the others. Cases then read through testigo, which does not
// count uncommitted rows, or look at component state, thrown errors and the messages recorded by a
// scripted service.
class TestVdIBQuery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unidadDeTrabajo_data();
    void unidadDeTrabajo();
    void consultaDe250FilasSigueTrasLosCommits();
    void preparaAntesDeAbrirYLiberaAlCerrar();
    void errorAntesDeAbrirSeMuestraYLaConsultaAbre();
    void abortoSilenciosoTerminaLaApertura();
    void envolturasDeLaPrimeraApertura();
    void cursorDeEsperaEnLaPrimeraApertura_data();
    void cursorDeEsperaEnLaPrimeraApertura();
    void guardarXMLDeUnaConsulta();
    void prepararYEjecutar();
    void ejecutarQueFallaQuedaSinPreparar();
    void prepararPreparaAunqueFalleElCommit();

private:
    std::unique_ptr<TvdIBDataSet> editable();
    std::unique_ptr<TvdIBQuery> consulta(const QString& sql);
    std::unique_ptr<TvdIBStoredProc> procedimiento();

    // Declared before tr_, which is built on its database: members are destroyed in reverse order,
    // so the transaction cannot outlive it.
    std::unique_ptr<BaseDatosPrueba> base_;
    // Components get this as a raw pointer. They are locals of the test functions, so they are
    // gone before cleanup() resets it.
    std::unique_ptr<db::Transaction> tr_;
};

void TestVdIBQuery::initTestCase() {
    base_ = std::make_unique<BaseDatosPrueba>();
}

// Qt Test calls this before every data row too, so the rows of unidadDeTrabajo cannot see each
// other's commits.
void TestVdIBQuery::init() {
    base_->reiniciar();
    tr_ =
        std::make_unique<db::Transaction>(base_->database(), db::TransactionOptions::sharedHost());
}

// Also runs when a check has made the test return early, so a row left pending by a failed case is
// still discarded.
void TestVdIBQuery::cleanup() {
    tr_->rollback();
    tr_.reset();
}

// Neither ControlTransacciones nor CommitOnPost is set here; a case that needs them turns them on
// before opening. The generator supplies ID, so callers can insert with NOMBRE alone, and the
// update finds its row by the key in OLD_ID.
std::unique_ptr<TvdIBDataSet> TestVdIBQuery::editable() {
    auto ds = std::make_unique<TvdIBDataSet>(&base_->database(), tr_.get());
    ds->setSelectSql("SELECT ID, NOMBRE, N FROM T ORDER BY ID");
    ds->setInsertSql("INSERT INTO T (ID, NOMBRE, N) VALUES (:ID, :NOMBRE, :N)");
    ds->setModifySql("UPDATE T SET NOMBRE = :NOMBRE, N = :N WHERE ID = :OLD_ID");
    ds->setGenerator("GENIDT", "ID");
    return ds;
}

// Returned closed and unprepared, so the caller can still add fields, parameters and handlers that
// must exist before the first open.
std::unique_ptr<TvdIBQuery> TestVdIBQuery::consulta(const QString& sql) {
    auto q = std::make_unique<TvdIBQuery>(&base_->database(), tr_.get());
    q->setSelectSql(sql);
    return q;
}

// PRSUMA takes A and B and returns SUMA. It comes back unprepared, because Preparar has a commit
// of its own that each case must place deliberately.
std::unique_ptr<TvdIBStoredProc> TestVdIBQuery::procedimiento() {
    auto p = std::make_unique<TvdIBStoredProc>(&base_->database(), tr_.get());
    p->setProcedureName("PRSUMA");
    return p;
}

// A row another dataset posted without committing, then one step: is it committed?
void TestVdIBQuery::unidadDeTrabajo_data() {
    QTest::addColumn<QString>("paso");
    QTest::addColumn<bool>("confirmado");
    // The first value is compared literally in unidadDeTrabajo. A text that matches no branch
    // there performs no step at all, and a row expecting false would then pass without testing
    // anything.
    QTest::newRow("abrir una consulta") << "abrir consulta" << true;
    QTest::newRow("cerrar una consulta") << "cerrar consulta" << false;
    QTest::newRow("Preparar") << "Preparar" << true;
    QTest::newRow("Ejecutar") << "Ejecutar" << true;
    QTest::newRow("cerrar un editable con control") << "cerrar con control" << true;
    QTest::newRow("cerrar un editable sin control") << "cerrar sin control" << false;
    QTest::newRow("editar con commit al grabar") << "editar" << true;
}

// Steps that commit on their own are taken before the pending row is posted, then one step runs
// between two readings of testigo. A change from 0 to 1 can therefore be put down to that step.
void TestVdIBQuery::unidadDeTrabajo() {
    QFETCH(QString, paso);
    QFETCH(bool, confirmado);
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto q = consulta("SELECT ID FROM T");
    auto p = procedimiento();
    auto otro = editable();
    // Opening commits, so it has to come before the pending row; done later, it would commit the
    // row and hide what close() does.
    if (paso == u"cerrar consulta") q->open();
    // Preparar commits as well. Doing it here leaves Ejecutar as the one call that can commit the
    // pending row.
    if (paso == u"Ejecutar") p->Preparar();
    const bool cerrarEditable = paso == u"cerrar con control" || paso == u"cerrar sin control";
    if (paso == u"cerrar con control" || paso == u"editar") {
        otro->ControlTransacciones = true;
        // Stays false for the closing row, so the commit expected there comes with
        // ControlTransacciones alone.
        otro->CommitOnPost = paso == u"editar";
        otro->open();
    }
    if (paso == u"cerrar sin control") otro->open();

    auto pendiente = editable();  // posts without committing
    pendiente->open();
    pendiente->insert();
    pendiente->fieldByName("NOMBRE").setValue("pendiente");
    pendiente->post();
    const QString visto = "SELECT COUNT(*) FROM T WHERE NOMBRE = 'pendiente'";
    // Guards the final check: a 1 here would mean the post had already committed, and the step
    // under test would prove nothing.
    QCOMPARE(base_->testigo(visto).toInt(), 0);

    if (paso == u"abrir consulta") q->open();
    if (paso == u"cerrar consulta") q->close();
    if (paso == u"Preparar") p->Preparar();
    if (paso == u"Ejecutar") {
        p->setParam("A", 1);
        p->setParam("B", 2);
        p->Ejecutar();
    }
    if (cerrarEditable) otro->close();
    if (paso == u"editar") otro->edit();

    QCOMPARE(base_->testigo(visto).toInt(), confirmado ? 1 : 0);
    QVERIFY(mensajes.recorded().isEmpty());
    // The "editar" row leaves this dataset in edit state, so the edit is dropped before the
    // dataset is destroyed.
    if (otro->editing()) otro->cancel();
}

// Chunks of 100 rows keep coming after other components commit the transaction.
void TestVdIBQuery::consultaDe250FilasSigueTrasLosCommits() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto q = consulta("SELECT ID FROM MUCHAS ORDER BY ID");
    q->open();
    // recordCount() gives the rows fetched so far, not the size of the result: 100 after the first
    // chunk, 250 once the loop has reached the end.
    QCOMPARE(q->recordCount(), 100);
    auto otra = consulta("SELECT COUNT(*) FROM T");
    auto ds = editable();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->open();
    // Taken after every set-up open except the one inside the loop, so the difference counts the
    // loop's commits alone.
    const qint64 commitsAntes = base_->commits();
    int esperado = 1;
    // Serves both as the ID expected on the current row and as the row counter, so a lost,
    // repeated or reordered row fails at once. After row 250 it is left at 251.
    for (; !q->eof(); ++esperado) {
        QCOMPARE(q->fieldByName("ID").asInteger(), esperado);
        // Row 60 lies in the first chunk and row 150 in the second, so rows 101 to 200 are fetched
        // after one commit and rows 201 to 250 after two more.
        if (esperado == 60) otra->open();
        if (esperado == 150) {
            ds->edit();  // commits before the edit and after the post
            ds->fieldByName("N").setValue(15);
            ds->post();
        }
        q->next();
    }
    QCOMPARE(esperado, 251);
    QCOMPARE(q->recordCount(), 250);
    // One commit for opening otra at row 60, one for edit() and one for post() at row 150.
    // Fetching further chunks adds none.
    QCOMPARE(int(base_->commits() - commitsAntes), 3);
    QVERIFY(mensajes.recorded().isEmpty());
}

void TestVdIBQuery::preparaAntesDeAbrirYLiberaAlCerrar() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto q = consulta("SELECT ID, NOMBRE FROM T WHERE ID > :DESDE ORDER BY ID");
    // Parameter names are matched without regard to case, and are known from the SQL before
    // anything is prepared or opened.
    QVERIFY(q->EsParametroValido("desde"));
    QVERIFY(!q->EsParametroValido("HASTA"));
    QVERIFY(!q->uniDirectional());
    QCOMPARE(q->fetchChunk(), 100);
    bool preparadaEnElManejador = false;
    // Samples the state inside the handler, since checking after open() could not tell whether
    // preparing came before or after it.
    q->beforeOpen = [&](data::DataSet&) { preparadaEnElManejador = q->prepared(); };
    q->setParam("DESDE", 1);
    q->open();
    QVERIFY(preparadaEnElManejador);
    // T starts with three rows, and DESDE = 1 leaves out the first.
    QCOMPARE(q->recordCount(), 2);
    QVERIFY(q->EsCampoValido("nombre"));
    QVERIFY(!q->EsCampoValido("APELLIDO"));
    q->close();
    QVERIFY(!q->prepared());
    q->PrepararQuery();
    QVERIFY(q->prepared());
    q->PrepararQuery();  // already prepared: nothing more
    QVERIFY(q->prepared());
}

// A data::Error from the handler does not reach the caller of open(): it becomes a single notice
// and the opening carries on, fetching the three rows.
void TestVdIBQuery::errorAntesDeAbrirSeMuestraYLaConsultaAbre() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto q = consulta("SELECT ID FROM T");
    q->beforeOpen = [](data::DataSet&) {
        throw data::Error(QStringLiteral("El manejador falló."));
    };
    q->open();
    QVERIFY(q->active());
    QCOMPARE(q->recordCount(), 3);
    const QList<ui::Message> esperado{{ui::MessageKind::Notice, QStringLiteral("Transportes"),
                                       QStringLiteral("El manejador falló.")}};
    QCOMPARE(mensajes.recorded(), esperado);
}

// Unlike a data::Error, ui::Abort passes through open() to the caller, leaves the query closed and
// shows nothing.
void TestVdIBQuery::abortoSilenciosoTerminaLaApertura() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto q = consulta("SELECT ID FROM T");
    q->beforeOpen = [](data::DataSet&) { throw ui::Abort(); };
    QVERIFY_THROWS_EXCEPTION(ui::Abort, q->open());
    QVERIFY(!q->active());
    QVERIFY(mensajes.recorded().isEmpty());
}

// Only fields that exist before the first open are wrapped, once; the program's access list
// gives their levels by data-set name and field name.
void TestVdIBQuery::envolturasDeLaPrimeraApertura() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto sinCampos = consulta("SELECT ID, NOMBRE FROM T");
    // The list does not exist until the first open. That open creates it even when there is
    // nothing to wrap, hence null here and a count of 0 below.
    QCOMPARE(sinCampos->ListaCampos(), nullptr);
    sinCampos->open();
    QVERIFY(sinCampos->ListaCampos());
    QCOMPARE(sinCampos->ListaCampos()->Count(), 0);
    QCOMPARE(sinCampos->GetvdCampo(sinCampos->field(0)), nullptr);
    sinCampos->close();
    // The fields made by the first open do not gain wrappers on the second.
    sinCampos->open();
    QCOMPARE(sinCampos->ListaCampos()->Count(), 0);

    TListaAccesoCampos lista;
    auto entrada = [](const char* campo, int nivel) {
        auto e = std::make_unique<TNivelAccesoCampo>();
        e->FCampo = QString::fromUtf8(campo);
        e->FNivelAcceso = nivel;
        return e;
    };
    // The key is the data-set name followed by the field name, compared without case: "qT" with
    // NOMBRE matches "qtNOMBRE", and "qT" with ID matches "QTID".
    lista.Agregar(entrada("qtNOMBRE", 1));
    lista.Agregar(entrada("QTID", 2));
    // The global is set before the query is built and cleared after it opens, because it points to
    // a local. The query keeps its own pointer, so lista is declared first and outlives it.
    ListaAccesoCamposPrograma = &lista;
    auto q = consulta("SELECT ID, NOMBRE, N FROM T");
    q->setName("qT");
    data::Field* id = q->addField("ID", data::FieldType::Integer);
    data::Field* nombre = q->addField("NOMBRE", data::FieldType::String, 20);
    data::Field* n = q->addField("N", data::FieldType::Integer);
    q->open();
    ListaAccesoCamposPrograma = nullptr;
    QCOMPARE(q->ListaAcceso(), &lista);
    QCOMPARE(q->ListaCampos()->Count(), 3);
    QCOMPARE(q->ListaCampos()->Items(0)->Field(), id);
    QCOMPARE(q->GetvdCampo(nombre), q->ListaCampos()->Items(1));
    QCOMPARE(q->GetvdCampo(id)->AccesoVisualizacion(), 2);
    QCOMPARE(q->GetvdCampo(nombre)->AccesoVisualizacion(), 1);
    // N has no entry in the list, and a field without one gets level 4.
    QCOMPARE(q->GetvdCampo(n)->AccesoVisualizacion(), 4);

    q->close();
    data::Field* calculado = q->addCalculatedField("DOBLE", data::FieldType::Integer);
    q->open();
    QCOMPARE(q->ListaCampos()->Count(), 3);
    QCOMPARE(q->GetvdCampo(calculado), nullptr);
}

void TestVdIBQuery::cursorDeEsperaEnLaPrimeraApertura_data() {
    QTest::addColumn<bool>("esConsulta");
    QTest::newRow("consulta") << true;
    QTest::newRow("editable") << false;
}

void TestVdIBQuery::cursorDeEsperaEnLaPrimeraApertura() {
    QFETCH(bool, esConsulta);
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    std::unique_ptr<data::SqlDataSet> ds;
    if (esConsulta)
        ds = consulta("SELECT ID FROM T");
    else
        ds = editable();
    QList<int> vistos;
    // The override cursor is visible only while open() is running, so the handler records it; -1
    // stands for no override.
    ds->beforeOpen = [&](data::DataSet&) {
        const QCursor* c = QGuiApplication::overrideCursor();
        vistos << (c ? int(c->shape()) : -1);
    };
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    ds->open();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    ds->close();
    ds->open();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The first open shows the wait cursor and the second shows none. The checks around them make
    // sure the cursor was restored each time.
    QCOMPARE(vistos, (QList<int>{int(Qt::WaitCursor), -1}));
}

// The query's replacement table: plain letters, line breaks kept, XML specials escaped; the
// origin is the column's table and name.
void TestVdIBQuery::guardarXMLDeUnaConsulta() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto ds = editable();
    ds->open();
    ds->insert();
    // Traced through the table: ª, º, Ñ and ç become a, o, N and c; the three quote marks become
    // apostrophes; <, & and > are escaped; CR and LF stay. The ä is not replaced and is written as
    // the single byte E4.
    ds->fieldByName("NOMBRE").setValue(QStringLiteral("ªº Ñç\"´`<&>\r\nä"));
    ds->post();
    auto q = consulta("SELECT NOMBRE, N FROM T WHERE ID = :ID");
    // The generator chose the ID, so it is read back from the dataset that inserted the row.
    q->setParam("ID", ds->fieldByName("ID").value());
    q->open();
    QTemporaryDir carpeta;
    const QString fichero = carpeta.filePath("consulta.xml");
    q->GuardarXML(fichero);
    QFile f(fichero);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // N was never given a value, so its FIELD is described but the ROW carries no N attribute.
    const QByteArray esperado =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"NOMBRE\" fieldtype=\"string\" WIDTH=\"20\">"
        "<PARAM Name=\"ORIGIN\" Value=\"T.NOMBRE\" Roundtrip=\"True\"/></FIELD>"
        "<FIELD attrname=\"N\" fieldtype=\"i4\">"
        "<PARAM Name=\"ORIGIN\" Value=\"T.N\" Roundtrip=\"True\"/></FIELD>"
        "</FIELDS><PARAMS PRIMARY_KEY=\"1\"><PARAM Name=\"NO_RESET_CALL\" Value=\"TRUE\" "
        "Type=\"boolean\"/></PARAMS></METADATA><ROWDATA>"
        "<ROW NOMBRE=\"ao Nc'''&lt;&amp;&gt;\r\n\xE4\"/>"
        "</ROWDATA></DATAPACKET>";
    QCOMPARE(f.readAll(), esperado);
}

void TestVdIBQuery::prepararYEjecutar() {
    auto p = procedimiento();
    p->Preparar();
    QVERIFY(p->prepared());
    p->setParam("A", 2);
    p->setParam("B", 3);
    p->Ejecutar();
    // The output parameter can still be read although Ejecutar has already released the statement.
    QCOMPARE(p->paramByName("SUMA").asInteger(), 5);
    QVERIFY(!p->prepared());
}

void TestVdIBQuery::ejecutarQueFallaQuedaSinPreparar() {
    auto p = procedimiento();
    p->Preparar();
    // A negative A makes the procedure raise its exception, which must reach the caller as
    // db::Error and still leave the statement released.
    p->setParam("A", -1);
    p->setParam("B", 3);
    try {
        p->Ejecutar();
        QFAIL("the procedure's exception did not reach the caller");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains("No se admite FALLO"), qPrintable(e.message()));
    }
    QVERIFY(!p->prepared());
}

void TestVdIBQuery::prepararPreparaAunqueFalleElCommit() {
    // The insert itself is accepted; the row is refused when the transaction commits, which makes
    // Preparar's commit fail.
    prueba::ejecutar(*tr_, "INSERT INTO T (ID, NOMBRE) VALUES (50, 'FALLO')");
    auto p = procedimiento();
    try {
        p->Preparar();
        QFAIL("the failed commit did not reach the caller");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains("No se admite FALLO"), qPrintable(e.message()));
    }
    // The error reaches the caller, yet the statement is prepared all the same, so whoever catches
    // it still has a statement to release.
    QVERIFY(p->prepared());
    p->unprepare();
}

// The cursor case reads QGuiApplication's override cursor, so this program needs a GUI application
// object.
QTEST_MAIN(TestVdIBQuery)
#include "tst_vdibquery.moc"
